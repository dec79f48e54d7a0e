// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
// Qualified, so that its controls do not replace the style's own.
import QtQuick.Controls.Material as M
import Halvex

// The full-width action of a sign-in form: 54 high, green with a white bold
// label. While `loading` a small progress indicator replaces the label;
// without an action (disabled) it is drawn at 40 % opacity.
Button {
    id: control

    property bool loading: false
    property color fill: Theme.filledButtonBackground
    property color labelColor: Theme.filledButtonForeground

    implicitHeight: 54
    opacity: enabled ? 1 : 0.4
    font.family: Theme.fontFamily
    font.pixelSize: 16
    font.weight: Font.Bold
    font.capitalization: Font.MixedCase

    contentItem: Item {
        implicitHeight: 22
        Text {
            anchors.fill: parent
            visible: !control.loading
            text: control.text
            font: control.font
            color: control.labelColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        BusyIndicator {
            objectName: "buttonProgress"
            anchors.centerIn: parent
            width: 26
            height: 26
            visible: control.loading
            running: control.loading
            M.Material.accent: control.labelColor
        }
    }

    background: Rectangle {
        implicitHeight: 54
        radius: 14
        color: control.fill
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "white"
            opacity: control.down ? 0.18 : control.hovered ? 0.08 : 0
        }
    }
}
