// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import Halvex

// The round power button, 132 across with a 3-wide ring in the state
// colour: a glow while connected, a spinning ring while the tunnel changes
// state, the power icon otherwise.
AbstractButton {
    id: button

    property int tunnelState: TunnelState.Disconnected
    property color stateColor: Theme.onSurfaceVariant
    readonly property bool busy: tunnelState === TunnelState.Connecting
                                 || tunnelState === TunnelState.Disconnecting

    implicitWidth: 132
    implicitHeight: 132
    Accessible.role: Accessible.Button
    Accessible.name: "Power"
    hoverEnabled: true

    background: Item {
        Rectangle {
            objectName: "powerGlow"
            anchors.centerIn: parent
            width: parent.width + 28
            height: width
            radius: width / 2
            visible: button.tunnelState === TunnelState.Connected
            color: "transparent"
            border.width: 14
            border.color: Qt.rgba(button.stateColor.r, button.stateColor.g, button.stateColor.b, 0.18)
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Qt.rgba(button.stateColor.r, button.stateColor.g, button.stateColor.b,
                           button.hovered ? 0.14 : 0.08)
            border.width: 3
            border.color: button.stateColor
            Behavior on border.color { ColorAnimation { duration: 200 } }
        }
    }

    contentItem: Item {
        Canvas {
            id: spinner
            objectName: "powerSpinner"
            anchors.centerIn: parent
            width: 96
            height: 96
            visible: button.busy
            property color ringColor: button.stateColor
            onRingColorChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = ringColor
                ctx.lineWidth = 3
                ctx.lineCap = "round"
                ctx.beginPath()
                ctx.arc(48, 48, 44, 0, Math.PI * 1.4)
                ctx.stroke()
            }
            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
                running: spinner.visible
            }
        }
        HalvexIcon {
            objectName: "powerIcon"
            anchors.centerIn: parent
            visible: !button.busy
            iconName: "power"
            size: 52
            color: button.stateColor
        }
    }
}
