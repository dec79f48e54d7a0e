// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// An icon over a centred text: the error and empty views of the devices
// and sessions screens.
ColumnLayout {
    id: view

    property string iconName: "devices"
    property color iconColor: Theme.onSurfaceVariant
    property string text
    property string textObjectName

    spacing: 12

    HalvexIcon {
        Layout.alignment: Qt.AlignHCenter
        folder: "screens/devices/icons"
        iconName: view.iconName
        size: 48
        color: view.iconColor
    }
    Label {
        objectName: view.textObjectName
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 420
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: view.text
        color: Theme.onSurfaceVariant
        font.family: Theme.fontFamily
        font.pixelSize: 15
    }
}
