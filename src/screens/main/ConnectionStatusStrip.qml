// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// Over the sections other than the connect screen: the tunnel's state while
// it is changing or has failed. A tap goes back to the connect screen.
Rectangle {
    id: strip
    objectName: "connectionStatusStrip"

    property bool shown: true
    signal openConnect()

    readonly property var tunnel: App.tunnel
    readonly property var account: App.account
    readonly property int state: tunnel.state
    readonly property bool amber: state === TunnelState.Connecting || state === TunnelState.Disconnecting
    readonly property color amberColor: "#FFC107"
    readonly property SavedConfigsModel saved: tunnel.savedConfigs

    TunnelFailureText {
        id: failure
        code: strip.tunnel.lastError.code
        reason: strip.tunnel.lastError.text
    }

    readonly property string text: {
        // Read on every account change: the catalogue may arrive later.
        account.loaded
        switch (state) {
        case TunnelState.Connecting:
            return L10n.connecting + (saved.hasActive ? " · " + account.serverLabel(saved.activeServer) : "")
        case TunnelState.Disconnecting:
            return L10n.disconnecting
        case TunnelState.Error:
            return failure.text
        default:
            return ""
        }
    }

    // Whether it has something to say where it is; the main screen makes
    // room for it then, so it never lies over a page's title.
    readonly property bool wanted: shown && (amber || state === TunnelState.Error)
    visible: wanted
    implicitHeight: row.implicitHeight + 12
    color: amber ? Qt.rgba(1, 0.757, 0.027, 0.12) : Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.16)
    Behavior on color { ColorAnimation { duration: 200 } }

    TapHandler { onTapped: strip.openConnect() }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 10

        Rectangle {
            implicitWidth: 8
            implicitHeight: 8
            radius: 4
            color: strip.amber ? strip.amberColor : Theme.error
            Behavior on color { ColorAnimation { duration: 200 } }
        }
        Label {
            objectName: "statusStripText"
            Layout.fillWidth: true
            text: strip.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Button {
            objectName: "statusStripAction"
            flat: true
            visible: strip.state === TunnelState.Connecting || strip.state === TunnelState.Error
            text: strip.state === TunnelState.Connecting ? L10n.cancel : L10n.retry
            onClicked: strip.state === TunnelState.Connecting ? strip.tunnel.disconnectFromUi()
                                                               : strip.tunnel.connectFromUi()
        }
    }
}
