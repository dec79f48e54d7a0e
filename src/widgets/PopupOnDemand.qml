// SPDX-License-Identifier: MIT
import QtQuick

// A dialog or sheet built the first time it is opened, not with the screen
// that offers it: most are never opened, and a Material dialog is a few
// dozen objects. Once built it stays, so what it shows survives a close.
//
//     PopupOnDemand { id: confirm; parentItem: screen; popup: Component { Dialog { … } } }
//     onClicked: confirm.open()
QtObject {
    id: onDemand

    // The popup's component, and the item that owns it once built.
    property Component popup
    property Item parentItem
    // The popup once it has been built, else null.
    property QtObject instance: null

    // Builds the popup if need be and gives it, unopened.
    function get() {
        if (!instance)
            instance = popup.createObject(parentItem)
        return instance
    }
    function open() {
        const shown = get()
        shown.open()
        return shown
    }
    function close() {
        if (instance)
            instance.close()
    }
}
