// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
// Qualified, so that its controls do not replace the style's own.
import QtQuick.Controls.Material as M
import Halvex

// A yes-or-no question over the window: "Cancel" closes it, the confirm
// button (in the error colour) closes it and emits `confirmed()`.
Dialog {
    id: dialog

    property string body
    property string confirmText
    property string namePrefix
    signal confirmed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 420, 420)
    modal: true

    contentItem: Label {
        objectName: dialog.namePrefix + "Body"
        text: dialog.body
        wrapMode: Text.Wrap
    }
    footer: DialogButtonBox {
        Button {
            objectName: dialog.namePrefix + "Cancel"
            text: L10n.cancel
            flat: true
            onClicked: dialog.close()
        }
        Button {
            objectName: dialog.namePrefix + "Confirm"
            text: dialog.confirmText
            flat: true
            M.Material.foreground: Theme.errorText
            onClicked: {
                dialog.close()
                dialog.confirmed()
            }
        }
    }
}
