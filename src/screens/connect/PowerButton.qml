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

    // What a press does ("Connect", "Disconnect", ...) and the state it is
    // in ("Connected to …"): a screen reader says both on the focused
    // button, and again when either changes. The button is checked while
    // connected; a press never toggles that itself (it is not checkable),
    // the tunnel does.
    property string actionName
    property string stateText

    implicitWidth: 132
    implicitHeight: 132
    checked: tunnelState === TunnelState.Connected
    Accessible.role: Accessible.Button
    Accessible.name: actionName
    Accessible.description: stateText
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
