// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// One generated credential: its label, the value in a monospace font
// (selectable) and a copy button. `copied()` fires after a copy.
HalvexCard {
    id: card

    property string label
    property string value
    signal copied()

    padding: 16

    RowLayout {
        width: parent.width
        spacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            Label {
                text: card.label
                color: Theme.onSurfaceVariant
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
            TextEdit {
                objectName: card.objectName + "-value"
                Layout.fillWidth: true
                text: card.value
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                color: Theme.onSurface
                selectionColor: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.35)
                font.family: "monospace"
                font.pixelSize: 17
            }
        }

        ToolButton {
            objectName: card.objectName + "-copy"
            icon.source: "image://icon/screens/login/icons/copy.svg"
            icon.color: Theme.primary
            ToolTip.visible: hovered
            ToolTip.text: L10n.copy
            onClicked: {
                if (Clipboard.setText(card.value))
                    card.copied()
            }
        }
    }
}
