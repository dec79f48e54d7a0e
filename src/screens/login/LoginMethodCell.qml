// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// One tile of the method row: icon and label in a rounded outlined box.
// The label is often a word alone ("QR"); `accessibleName` says what the
// tile does, and the label stays out of the accessibility tree.
AbstractButton {
    id: cell

    property string iconName
    property string accessibleName: text
    Accessible.name: accessibleName

    implicitHeight: 64
    hoverEnabled: true

    background: Rectangle {
        radius: 14
        color: cell.down ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12)
             : cell.hovered ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.06)
             : "transparent"
        border.width: 1
        border.color: Theme.outlineVariant
    }

    contentItem: ColumnLayout {
        spacing: 4
        LoginIcon {
            Layout.alignment: Qt.AlignHCenter
            glyph: cell.iconName
            side: 22
            color: Theme.primary
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            Accessible.ignored: true
            text: cell.text
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Theme.onSurface
        }
    }
}
