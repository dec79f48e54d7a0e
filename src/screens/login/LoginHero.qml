// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The application's logo in a rounded tile with a soft primary glow, above
// the product name.
ColumnLayout {
    spacing: 14

    Item {
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: 88
        implicitHeight: 88

        // The glow: widening, fading rings in the primary colour.
        Repeater {
            model: 4
            Rectangle {
                required property int index
                anchors.centerIn: parent
                width: 88 + (index + 1) * 8
                height: width
                radius: 22 + (index + 1) * 4
                color: "transparent"
                border.width: 4
                border.color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12 - index * 0.025)
            }
        }

        Rectangle {
            objectName: "loginLogo"
            anchors.fill: parent
            radius: 22
            color: Theme.dark ? "#10161C" : "#FFFFFF"
            border.width: 1
            border.color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.35)

            LogoMark {
                anchors.centerIn: parent
                size: 64
            }
        }
    }

    Label {
        Layout.alignment: Qt.AlignHCenter
        text: L10n.appTitle
        font.family: Theme.fontFamily
        font.pixelSize: 30
        font.weight: Font.Bold
        color: Theme.onSurface
    }
}
