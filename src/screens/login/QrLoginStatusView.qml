// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The layout of an ended QR attempt: a 56-high icon, the title, the body in
// the secondary text colour and a full-width button.
ColumnLayout {
    id: view

    property string iconName
    property color iconColor: Theme.onSurfaceVariant
    property string title
    property string body
    property string buttonText
    signal triggered()

    spacing: 14

    LoginIcon {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 24
        glyph: view.iconName
        side: 56
        color: view.iconColor
    }
    Label {
        objectName: "qrStatusTitle"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: view.title
        color: Theme.onSurface
        font.family: Theme.fontFamily
        font.pixelSize: 20
        font.weight: Font.Bold
    }
    Label {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: view.body
        color: Theme.onSurfaceVariant
        font.family: Theme.fontFamily
        font.pixelSize: 15
    }
    HalvexFilledButton {
        objectName: "qrStatusButton"
        Layout.fillWidth: true
        Layout.topMargin: 8
        text: view.buttonText
        onClicked: view.triggered()
    }
}
