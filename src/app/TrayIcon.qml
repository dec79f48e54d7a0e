// SPDX-License-Identifier: MIT
import QtQuick
import Qt.labs.platform as Platform
import Halvex

// The client in the system tray (a StatusNotifierItem where the desktop
// hosts one): the tunnel's state in the icon and tooltip, and a menu to
// connect or disconnect, see the location, open the window and quit.
Platform.SystemTrayIcon {
    id: tray

    // The main window: bringToFront().
    required property var window

    // A notification through the tray, for hosts without a notification
    // service of their own; nothing without a tray.
    function notify(title, body) {
        if (available)
            showMessage(title, body)
    }

    // For a tray that restarted. Qt tells a new watcher about the icon as
    // soon as the watcher's bus name appears, which can be before it
    // answers calls (the registration is then lost); once its host has
    // registered, the watcher surely answers.
    function registerAgain() {
        hide()
        show()
    }

    readonly property var tunnel: App.tunnel
    readonly property var account: App.account
    readonly property int state: tunnel.state
    readonly property SavedConfigsModel saved: tunnel.savedConfigs
    readonly property var location: {
        account.loaded
        return saved.hasActive ? account.locationPathForHost(saved.activeServer) : null
    }
    readonly property string locationText: SessionFormat.regionLabel(saved.hasActive,
                                                                    saved.activeSni,
                                                                    location ? location.countryCode : "",
                                                                    location ? location.cityName : "",
                                                                    L10n.languageCode === "ru")
    readonly property string iconName: {
        switch (state) {
        case TunnelState.Connected: return "connected"
        case TunnelState.Connecting:
        case TunnelState.Disconnecting: return "connecting"
        case TunnelState.Error: return "error"
        default: return "disconnected"
        }
    }
    readonly property string stateText: {
        switch (state) {
        case TunnelState.Connected: return L10n.connected
        case TunnelState.Connecting: return L10n.connecting
        case TunnelState.Disconnecting: return L10n.disconnecting
        case TunnelState.Error: return L10n.tunnelStateError
        default: return L10n.notConnected
        }
    }
    readonly property string detailText: {
        if (state === TunnelState.Connected)
            return locationText
        if (state === TunnelState.Error)
            return tunnel.lastError.text
        return ""
    }
    readonly property bool tunnelUp: state === TunnelState.Connected || state === TunnelState.Connecting

    visible: available
    // Windows' Qt has no SVG icon engine: its build bundles the icons as PNG
    // (64 px, which the tray scales down).
    icon.source: "qrc:/Halvex/app/tray/" + iconName + (Qt.platform.os === "windows" ? "@1x.png" : ".svg")
    tooltip: detailText.length > 0 ? "Halvex — " + stateText + " · " + detailText : "Halvex — " + stateText

    menu: Platform.Menu {
        Platform.MenuItem {
            objectName: "trayToggle"
            text: tray.tunnelUp ? L10n.disconnect : L10n.trayConnect
            enabled: tray.account.signedIn && tray.saved.hasActive && tray.state !== TunnelState.Disconnecting
            onTriggered: tray.tunnelUp ? tray.tunnel.disconnectFromUi() : tray.tunnel.connectFromUi()
        }
        Platform.MenuItem {
            objectName: "trayLocation"
            text: tray.locationText
            visible: tray.account.signedIn
            enabled: false
        }
        Platform.MenuSeparator {}
        Platform.MenuItem {
            objectName: "trayOpen"
            text: L10n.trayOpen
            onTriggered: tray.window.bringToFront()
        }
        Platform.MenuItem {
            objectName: "trayQuit"
            text: L10n.trayQuit
            onTriggered: App.quitFromUi()
        }
    }

    onActivated: reason => {
        if (reason === Platform.SystemTrayIcon.Trigger || reason === Platform.SystemTrayIcon.DoubleClick)
            tray.window.bringToFront()
    }
}
