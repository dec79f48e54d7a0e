// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The connect screen: power button, state, session figures and the server.
Page {
    id: screen
    objectName: "connectScreen"

    readonly property var tunnel: App.tunnel
    readonly property int state: tunnel.state
    readonly property bool busy: state === TunnelState.Connecting || state === TunnelState.Disconnecting
    readonly property var activeConfig: tunnel.activeIndex >= 0 && tunnel.activeIndex < tunnel.configs.length
                                        ? tunnel.configs[tunnel.activeIndex] : null

    // Uptime ticks once a second while connected.
    property date now: new Date()
    Timer {
        interval: 1000
        repeat: true
        running: screen.state === TunnelState.Connected
        onTriggered: screen.now = new Date()
    }

    function statusText() {
        switch (state) {
        case TunnelState.Connected: return L10n.connected
        case TunnelState.Connecting: return L10n.connecting
        case TunnelState.Disconnecting: return L10n.disconnecting
        case TunnelState.Error: return tunnel.lastError
        default: return L10n.notConnected
        }
    }

    function uptimeText() {
        if (state !== TunnelState.Connected || isNaN(tunnel.connectedSince.getTime()))
            return "--:--:--"
        const seconds = Math.max(0, Math.floor((now - tunnel.connectedSince) / 1000))
        const pad = n => (n < 10 ? "0" : "") + n
        return pad(Math.floor(seconds / 3600)) + ":" + pad(Math.floor(seconds / 60) % 60) + ":" + pad(seconds % 60)
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 20

        PowerButton {
            objectName: "powerButton"
            Layout.alignment: Qt.AlignHCenter
            tunnelState: screen.state
            busy: screen.busy
            onClicked: screen.tunnel.toggleFromUi()
        }

        Label {
            objectName: "statusLine"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: screen.statusText()
            color: screen.state === TunnelState.Error ? "#FF5252"
                 : screen.state === TunnelState.Connected ? "#00E676" : palette.windowText
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }

        RowLayout {
            objectName: "sessionFigures"
            Layout.alignment: Qt.AlignHCenter
            spacing: 28
            Repeater {
                model: [
                    { label: "⏱", value: screen.uptimeText() },
                    { label: "↑", value: screen.tunnel.hasStats ? formatBytes(screen.tunnel.bytesUp) : "0 B" },
                    { label: "↓", value: screen.tunnel.hasStats ? formatBytes(screen.tunnel.bytesDown) : "0 B" }
                ]
                delegate: ColumnLayout {
                    spacing: 2
                    Label { Layout.alignment: Qt.AlignHCenter; text: modelData.label; opacity: 0.7 }
                    Label { Layout.alignment: Qt.AlignHCenter; text: modelData.value; font.pixelSize: 16 }
                }
            }
        }

        ComboBox {
            objectName: "locationChip"
            Layout.fillWidth: true
            enabled: screen.tunnel.configs.length > 0 && !screen.busy
            model: screen.tunnel.configs.map(c => c.label)
            currentIndex: screen.tunnel.activeIndex
            displayText: screen.activeConfig ? screen.activeConfig.label : L10n.speedTestNoServer
            onActivated: index => screen.tunnel.selectConfig(index)
        }
    }

    function formatBytes(bytes) {
        if (bytes < 1024) return bytes + " B"
        if (bytes < 1048576) return (bytes / 1024).toFixed(1) + " KB"
        if (bytes < 1073741824) return (bytes / 1048576).toFixed(1) + " MB"
        return (bytes / 1073741824).toFixed(2) + " GB"
    }
}
