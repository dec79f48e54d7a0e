// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Material as M

// Material's ComboBox, drawn whole by the software scene graph too
// (see ShadowFallback and RippleFallback).
M.ComboBox {
    id: control

    readonly property QtObject shadowFallback: ShadowFallback { target: control.background }
    readonly property QtObject popupShadowFallback: ShadowFallback { target: control.popup ? control.popup.background : null; outline: true }
    readonly property QtObject rippleFallback: RippleFallback { control: control; within: control.background }

    // The text field that shows the current choice is the box's own part:
    // a screen reader reads the choice as the box's value, and meets the
    // field only where it takes typing.
    Component.onCompleted: {
        if (contentItem)
            contentItem.Accessible.ignored = Qt.binding(() => !control.editable)
    }

    // Material's drop-down rows, as this style's MenuItem: Material's own
    // ComboBox names its own MenuItem.
    delegate: MenuItem {
        width: ListView.view.width
        text: control.textRole ? (Array.isArray(control.model) ? modelData[control.textRole] : model[control.textRole]) : modelData
        M.Material.foreground: control.currentIndex === index ? ListView.view.contentItem.M.Material.accent
                                                              : ListView.view.contentItem.M.Material.foreground
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
    }
}
