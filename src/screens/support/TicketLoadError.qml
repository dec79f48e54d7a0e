// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// An icon over a centred line: the error and empty views of the ticket
// screens.
ColumnLayout {
    id: view

    property string iconName: "error"
    property color iconColor: Theme.error
    property string text

    spacing: 12

    HalvexIcon {
        Layout.alignment: Qt.AlignHCenter
        folder: "screens/support/icons"
        iconName: view.iconName
        size: 48
        color: view.iconColor
    }
    Label {
        objectName: "ticketViewText"
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 360
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: view.text
        color: Theme.onSurfaceVariant
        font.family: Theme.fontFamily
        font.pixelSize: 15
    }
}
