// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Templates as T

// Gives the keyboard focus back to the control that had it when the popup
// opened, once the popup has closed: Qt hands it back to the window's
// content without the reason it was given for, so the focus ring around
// the control that opened a dialog with the keyboard stayed off, and
// Tab started over. Focus that something moved on purpose meanwhile (a
// choice that opened a screen) stays where it went.
QtObject {
    id: giver

    required property T.Popup popup
    // The control, and whether it showed its focus (Tab, not a click).
    property Item opener: null
    property bool openerShowedFocus: false

    readonly property Connections watch: Connections {
        target: giver.popup
        function onAboutToShow() { giver.remember() }
        function onClosed() { giver.giveBack() }
    }

    function window() {
        return popup.parent ? popup.parent.Window.window : null
    }

    function remember() {
        const shown = giver.window()
        opener = shown ? shown.activeFocusItem : null
        openerShowedFocus = !!opener && opener.visualFocus === true
    }

    function giveBack() {
        const shown = giver.window()
        const item = opener
        opener = null
        if (!shown || !item || !item.visible || !item.enabled)
            return
        const now = shown.activeFocusItem
        const elsewhere = now && now !== item && now !== shown.contentItem && now.visible
        if (elsewhere)
            return
        item.forceActiveFocus(openerShowedFocus ? Qt.TabFocusReason : Qt.PopupFocusReason)
        // Qt has given it back already, for a reason that shows no ring.
        if (openerShowedFocus && item.focusReason !== undefined)
            item.focusReason = Qt.TabFocusReason
    }
}
