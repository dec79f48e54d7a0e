// SPDX-License-Identifier: MIT
import QtQuick
import Halvex

// A small count over an icon; hidden below 1.
Rectangle {
    property int count: 0

    objectName: "countBadge"
    visible: count >= 1
    height: 16
    width: Math.max(16, countText.implicitWidth + 8)
    radius: 8
    color: Theme.errorFill

    Text {
        id: countText
        anchors.centerIn: parent
        text: parent.count
        color: Theme.onError
        font.pixelSize: 10
        font.bold: true
    }
}
