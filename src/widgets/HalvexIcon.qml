// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.impl

// One of the client's icons, tinted with color: iconName in folder
// (src/screens/main/icons unless a screen keeps its own).
IconImage {
    property string iconName
    property string folder: "screens/main/icons"
    property int size: 24

    source: iconName.length > 0 ? "image://icon/" + folder + "/" + iconName + ".svg" : ""
    sourceSize.width: size
    sourceSize.height: size
    width: size
    height: size
}
