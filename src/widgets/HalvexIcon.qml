// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.impl

// One of the client's icons (src/screens/main/icons), tinted with color.
IconImage {
    property string iconName
    property int size: 24

    source: iconName.length > 0 ? "qrc:/Halvex/screens/main/icons/" + iconName + ".svg" : ""
    sourceSize: Qt.size(size, size)
    width: size
    height: size
}
