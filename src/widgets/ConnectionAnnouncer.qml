// SPDX-License-Identifier: MIT
import QtQuick
import Halvex

// Tells a screen reader, once per change and whatever section is showing,
// that the tunnel is connecting, has connected (and where), has
// disconnected or has failed (and why). Disconnecting is not told: the
// disconnect that follows it is.
Item {
    id: announcer
    objectName: "connectionAnnouncer"
    width: 1
    height: 1

    // Two notifications take turns. A reader asks for a notification's name
    // only when it comes to the event, and after a connect that takes a few
    // milliseconds one item would already carry "Connected to …" when
    // "Connecting..." was told; the other keeps the sentence before.
    component Announcement: AccessibleAnnouncer {
        anchors.fill: parent
        Accessible.role: Accessible.Notification
        Accessible.name: message
    }
    Announcement { id: first; objectName: "connectionAnnouncement1" }
    Announcement { id: second; objectName: "connectionAnnouncement2" }
    property bool secondsTurn: false

    readonly property var tunnel: App.tunnel
    readonly property var account: App.account
    readonly property SavedConfigsModel saved: tunnel.savedConfigs

    SpokenLocation {
        id: place
        location: {
            // Read on every account change: the catalogue may arrive later.
            announcer.account.loaded
            return announcer.saved.hasActive ? announcer.account.locationPathForHost(announcer.saved.activeServer)
                                             : null
        }
        server: announcer.saved.activeServer
    }
    TunnelFailureText {
        id: failure
        code: announcer.tunnel.lastError.code
        reason: announcer.tunnel.lastError.text
    }

    function sentence(state) {
        switch (state) {
        case TunnelState.Connecting: return L10n.connecting
        case TunnelState.Connected: return L10n.notifyConnected(place.text)
        case TunnelState.Error: return L10n.notifyConnectFailed(failure.text)
        case TunnelState.Disconnected: return L10n.notifyDisconnected
        }
        return ""
    }

    // The state last told. The state the window opens in is not news.
    property int told: -1
    Component.onCompleted: told = tunnel.state
    function tell() {
        const state = tunnel.state
        if (state === told || state === TunnelState.Disconnecting)
            return
        told = state
        const next = secondsTurn ? second : first
        next.announce(sentence(state))
        secondsTurn = !secondsTurn
    }
    // The holder's one change signal also carries settings and lists: only
    // a new state is told.
    Connections {
        target: announcer.tunnel
        function onChanged() { announcer.tell() }
    }
}
