// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import Halvex

HalvexWindow {
    id: window
    objectName: "mainWindow"
    title: L10n.appTitle
    width: 1000
    height: 640
    // At 200 % the smallest window is 720 x 960 device pixels: with its
    // title bar it still fits a 1920 x 1080 screen beside a panel. The
    // screens scroll below that height.
    minimumWidth: 360
    minimumHeight: 480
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
        if (!tray || !tray.available || !App.desktop.closeToTray)
            return
        close.accepted = false
        window.hide()
        if (!App.desktop.trayNoteShown) {
            tray.showMessage(L10n.appTitle, L10n.trayStillRunning)
            App.desktop.trayNoteShown = true
        }
    }

    Shortcut {
        objectName: "quitShortcut"
        sequences: ["Ctrl+Q"]
        context: Qt.ApplicationShortcut
        onActivated: App.quitFromUi()
    }

    // The tray icon, once the desktop has a tray to show it in: its module
    // and Qt Widgets below it load only then, and Qt, which decides once
    // whether a tray exists, asks when the answer is yes (a tray that starts
    // after the client still gets the icon).
    property QtObject tray: null
    function showTrayWhenHosted() {
        if (!tray && App.trayHost)
            tray = Qt.createComponent("TrayIcon.qml").createObject(window, { objectName: "trayIcon", window: window })
    }
    Component.onCompleted: showTrayWhenHosted()
    Connections {
        target: App
        function onTrayHostChanged() {
            if (window.tray && App.trayHost)
                window.tray.registerAgain()
            else
                window.showTrayWhenHosted()
        }
    }

    // What keeps the client from keeping the user's settings or sign-in,
    // above whichever page is shown.
    Column {
        id: windowBanners
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 8
        spacing: 8
        SettingsSaveBanner { width: parent.width }
        KeyringBanner { width: parent.width }
    }

    AuthGate {
        anchors.fill: parent
        anchors.topMargin: windowBanners.height > 0 ? windowBanners.height + 16 : 0
    }

    // The tunnel's changes, told to a screen reader over every page.
    ConnectionAnnouncer {}

    // Above dialogs and sheets as well.
    FocusFrame {
        parent: Overlay.overlay
        window: window
    }
}
