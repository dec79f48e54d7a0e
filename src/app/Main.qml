// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Halvex

HalvexWindow {
    id: window
    objectName: "mainWindow"
    title: "Halvex"
    width: 1000
    height: 640
    minimumWidth: 360
    minimumHeight: 560
    visible: true

    // Farsi lays the whole window out right to left.
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    function bringToFront() {
        if (!window.visible || window.visibility === Window.Minimized)
            window.showNormal()
        window.raise()
        window.requestActivate()
    }

    // With a tray to come back from, closing the window keeps the client
    // (and its tunnel) running; the first time says so. Without one,
    // closing quits.
    onClosing: close => {
        if (!tray.available || !App.desktop.closeToTray)
            return
        close.accepted = false
        window.hide()
        if (!App.desktop.trayNoteShown) {
            tray.showMessage("Halvex", L10n.trayStillRunning)
            App.desktop.trayNoteShown = true
        }
    }

    Shortcut {
        objectName: "quitShortcut"
        sequences: ["Ctrl+Q"]
        context: Qt.ApplicationShortcut
        onActivated: App.quitFromUi()
    }

    TrayIcon {
        id: tray
        objectName: "trayIcon"
        window: window
    }

    AuthGate {
        anchors.fill: parent
    }

    // Above dialogs and sheets as well.
    FocusFrame {
        parent: Overlay.overlay
        window: window
    }
}
