// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import Halvex

// The round power button; its colour follows the tunnel state.
AbstractButton {
    id: button
    property int tunnelState: TunnelState.Disconnected
    property bool busy: false

    readonly property color stateColor: tunnelState === TunnelState.Connected ? "#00E676"
                                      : tunnelState === TunnelState.Error ? "#FF5252"
                                      : busy ? "#FFC107" : "#8A8FA3"
    implicitWidth: 132
    implicitHeight: 132
    Accessible.name: "Power"
    hoverEnabled: true

    background: Rectangle {
        radius: width / 2
        color: Qt.rgba(button.stateColor.r, button.stateColor.g, button.stateColor.b, button.hovered ? 0.22 : 0.14)
        border.width: 3
        border.color: button.stateColor
        Behavior on border.color { ColorAnimation { duration: 200 } }
    }

    contentItem: Item {
        BusyIndicator {
            anchors.centerIn: parent
            width: 150
            height: 150
            running: button.busy
            visible: running
        }
        Canvas {
            id: glyph
            anchors.centerIn: parent
            width: 52
            height: 52
            property color strokeColor: button.stateColor
            onStrokeColorChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = strokeColor
                ctx.lineWidth = 5
                ctx.lineCap = "round"
                ctx.beginPath()
                ctx.arc(26, 28, 20, -Math.PI / 2 + 0.6, 3 * Math.PI / 2 - 0.6)
                ctx.stroke()
                ctx.beginPath()
                ctx.moveTo(26, 4)
                ctx.lineTo(26, 26)
                ctx.stroke()
            }
        }
    }
}
