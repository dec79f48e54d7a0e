// SPDX-License-Identifier: MIT
import QtQuick

// The hover/press tint laid over a button's background, in the colour of
// its text.
Rectangle {
    property Item control
    property color tint

    anchors.fill: parent
    radius: parent.radius
    color: tint
    opacity: !control || !control.enabled ? 0
           : control.down ? 0.12
           : control.visualFocus ? 0.12
           : control.hovered ? 0.08 : 0
    Behavior on opacity { NumberAnimation { duration: 100 } }
}
