// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The home section: header actions, warnings and banners, then the trust
// card, the power button with the state and session figures, and the chips.
SectionPage {
    id: screen
    objectName: "connectScreen"
    // A screen reader names the page it enters by its section.
    Accessible.name: L10n.tabServers


    readonly property var tunnel: App.tunnel
    readonly property var account: App.account
    readonly property int state: tunnel.state
    readonly property bool connected: state === TunnelState.Connected
    // The main screen's layout: in the wide one its rail carries the brand
    // mark and title. The section itself is narrower than the window, so
    // its own size would tell the wrong layout.
    readonly property bool wide: navigator && navigator.wide !== undefined ? navigator.wide
                                                                           : Theme.isWideLayout(Window.width, Window.height)
    readonly property bool russian: L10n.languageCode === "ru"
    readonly property SavedConfigsModel saved: tunnel.savedConfigs
    readonly property var location: {
        // Read on every account change: the catalogue may arrive later.
        account.loaded
        return saved.hasActive ? account.locationPathForHost(saved.activeServer) : null
    }
    readonly property color amber: "#FFC107"
    readonly property color stateColor: {
        switch (state) {
        case TunnelState.Connected: return "#00E676"
        case TunnelState.Connecting:
        case TunnelState.Disconnecting: return amber
        case TunnelState.Error: return Theme.error
        default: return Theme.onSurfaceVariant
        }
    }
    // The state as text: the same hues, in tones that read on the page.
    readonly property color stateTextColor: {
        switch (state) {
        case TunnelState.Connected: return Theme.stateGoodText
        case TunnelState.Connecting:
        case TunnelState.Disconnecting: return Theme.stateFairText
        case TunnelState.Error: return Theme.errorText
        default: return Theme.onSurfaceVariant
        }
    }
    // The state as a sentence, for a screen reader: where it is connected,
    // why it failed.
    readonly property string spokenState: {
        switch (state) {
        case TunnelState.Connected: return L10n.notifyConnected(spokenPlace.text)
        case TunnelState.Error: return L10n.notifyConnectFailed(failure.text)
        }
        return statusText
    }
    readonly property string statusText: {
        switch (state) {
        case TunnelState.Connected: return L10n.connected
        case TunnelState.Connecting: return L10n.connecting
        case TunnelState.Disconnecting: return L10n.disconnecting
        case TunnelState.Error: return L10n.tunnelStateError
        default: return L10n.notConnected
        }
    }

    // Redraws the uptime once a second, and asks for the counters every
    // second, only while it can be seen: a hidden or minimised window has
    // nobody to show them to, and both are right again at once
    // when the window comes back.
    WindowExposure {
        id: exposure
        window: screen.Window.window
    }
    readonly property bool onView: screen.visible && screen.inFront && exposure.exposed
    onOnViewChanged: tunnel.setCountersWatched(screen, onView)
    property date now: new Date()
    Timer {
        objectName: "uptimeTicker"
        interval: 1000
        repeat: true
        triggeredOnStart: true
        running: screen.connected && screen.onView
        onTriggered: screen.now = new Date()
    }

    // Scans a code and imports it: a server's configuration link, or another
    // device's sign-in to approve.
    function scanQr() {
        // The last import's message would float over the scanner's buttons.
        importSnackbar.close()
        const scanner = navigator.openScreen(Qt.resolvedUrl("QrScannerScreen.qml"),
                                             { navigator: navigator })
        // Imported once the scanner has left the stack, so that an approval
        // screen the import opens stands above what is left.
        scanner.finished.connect(text => {
            if (text.length > 0)
                Qt.callLater(importer.importText, text)
        })
    }

    function importMessage(outcome, reason) {
        switch (outcome) {
        case ScannedLinkImporter.ConfigAdded: return L10n.scanQrSuccess
        case ScannedLinkImporter.ConfigAddedFromLink:
            return L10n.pick("Сервер импортирован из ссылки", "Server imported from a link")
        case ScannedLinkImporter.NeedSignIn: return L10n.qrApproveNeedLogin
        case ScannedLinkImporter.SignInApproved: return L10n.qrApproveSuccess
        case ScannedLinkImporter.Invalid:
            return reason.length > 0 ? L10n.scanQrInvalid + ": " + reason : L10n.scanQrInvalid
        case ScannedLinkImporter.NotSaved: return L10n.settingsSaveFailed(reason)
        }
        return ""
    }

    // Links opened from outside (the desktop's link handler, a second
    // start) go through the same import as a scanned code, one at a time.
    // A screen whose section has just been left lives on until its
    // deletion: a link arriving meanwhile is for the next connect screen,
    // which shows what became of it.
    property bool leaving: false
    Component.onDestruction: leaving = true
    function importWaitingLink() {
        if (!leaving && !importer.busy && App.links.pending)
            importer.importFromInbox()
    }
    Component.onCompleted: {
        tunnel.setCountersWatched(screen, onView)
        Qt.callLater(importWaitingLink)
    }
    Connections {
        target: App.links
        function onChanged() { Qt.callLater(screen.importWaitingLink) }
    }

    ScannedLinkImporter {
        id: importer
        objectName: "scannedLinkImporter"
        tunnel: App.tunnel
        account: App.account
        inbox: App.links
        onBusyChanged: if (!busy) Qt.callLater(screen.importWaitingLink)
        onLinkQuestion: (host, port, sni) => linkQuestion.ask(host, port, sni)
        onApprovalRequested: (nonce, fromOutside) => {
            const approval = screen.navigator.openScreen(Qt.resolvedUrl("QrApproveConfirmScreen.qml"),
                                                         { navigator: screen.navigator, nonce: nonce,
                                                           fromOutside: fromOutside })
            approval.finished.connect(approved => importer.answerApproval(approved))
        }
        onImported: (outcome, reason) => {
            const message = screen.importMessage(outcome, reason)
            if (message.length > 0)
                importSnackbar.show(message)
        }
    }
    LinkQuestionDialog {
        id: linkQuestion
        onAnswered: accepted => importer.answerLinkQuestion(accepted)
    }
    HalvexSnackbar {
        id: importSnackbar
        objectName: "connectSnackbar"
    }
    // The account's configuration moved or stopped the running tunnel.
    Connections {
        target: App
        function onAccountServerMoved(server) { importSnackbar.show(L10n.accountServerMoved(server)) }
        function onAccountServerWithdrawn() { importSnackbar.show(L10n.accountServerWithdrawn) }
    }

    function pressPower() {
        if (saved.hasActive)
            tunnel.toggleFromUi()
        else
            screen.openLocations()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        // Header.
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 8
            LogoMark {
                visible: !screen.wide
                implicitWidth: 34
                implicitHeight: 34
            }
            Label {
                objectName: "connectTitle"
                Layout.fillWidth: true
                text: screen.wide ? "" : "Halvex"
                font.bold: true
                font.pixelSize: 20
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            ToolButton {
                objectName: "scanQrButton"
                enabled: !!screen.navigator && !importer.busy
                implicitWidth: 40
                implicitHeight: 40
                icon.source: "image://icon/screens/main/icons/qr.svg"
                ToolTip.text: L10n.scanQr
                Accessible.name: L10n.scanQr
                ToolTip.visible: hovered
                onClicked: screen.scanQr()
            }
            ToolButton {
                objectName: "setupAssistantButton"
                implicitWidth: 40
                implicitHeight: 40
                icon.source: "image://icon/screens/main/icons/wand.svg"
                ToolTip.text: L10n.setupAssistantCardTitle
                Accessible.name: L10n.setupAssistantCardTitle
                ToolTip.visible: hovered
                onClicked: setupWizard.show()
            }
        }

        // The banners and the body scroll together under the header: with
        // every banner up, a short window cannot hold them and the power
        // button at once, and squeezing the body would lay its parts over
        // each other.
        Flickable {
            id: scroller
            objectName: "connectScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: content.height + 16
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            // Shown while there is more below, so the chips under the fold
            // are not taken for missing.
            ScrollBar.vertical: ScrollBar {
                objectName: "connectScrollBar"
                policy: scroller.contentHeight > scroller.height + 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            ColumnLayout {
                id: content
                x: 16
                width: scroller.width - 32
                // At least the view's height, so the body fills what the
                // banners leave of it; taller when they leave too little.
                height: Math.max(scroller.height - 16, implicitHeight)
                spacing: 8

                CoreProblemBanner { Layout.fillWidth: true }
                KillSwitchBanner { Layout.fillWidth: true }
                AnnouncementBanner { Layout.fillWidth: true }
                TrialBanner {
                    Layout.fillWidth: true
                    onMessage: text => snackbar.show(text)
                }
                SubscriptionBanner {
                    Layout.fillWidth: true
                    onMessage: text => snackbar.show(text)
                }
                UpdateBanner { Layout.fillWidth: true }

                // Body.
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.topMargin: 12
                    spacing: 0

                    TrustCard {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.maximumWidth: 360
                        Layout.fillWidth: true
                        visible: screen.saved.hasActive
                        hasConfig: screen.saved.hasActive
                        server: screen.saved.activeServer
                        transport: screen.saved.activeTransport
                        latency: screen.saved.activeLatency
                        location: screen.location
                    }

                    // The power button and what it tells, centred in the
                    // space left, never given less than they need (with room
                    // for the glow around the button while connected).
                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.minimumHeight: stateColumn.implicitHeight + 32
                        implicitHeight: stateColumn.implicitHeight + 32
                        ColumnLayout {
                            id: stateColumn
                            anchors.centerIn: parent
                            width: parent.width
                            spacing: 0
                            PowerButton {
                                objectName: "powerButton"
                                Layout.alignment: Qt.AlignHCenter
                                tunnelState: screen.state
                                stateColor: screen.stateColor
                                actionName: !screen.saved.hasActive ? SessionFormat.regionLabel(false, "", "", "", screen.russian)
                                            : screen.state === TunnelState.Connected
                                              || screen.state === TunnelState.Connecting ? L10n.disconnect
                                            : L10n.trayConnect
                                stateText: screen.spokenState
                                onClicked: screen.pressPower()
                            }
                            Label {
                                objectName: "statusLine"
                                Layout.alignment: Qt.AlignHCenter
                                Layout.topMargin: 16
                                text: screen.statusText
                                color: screen.stateTextColor
                                font.bold: true
                                font.pixelSize: 18
                            }
                            // Why the last connect failed: the status strip
                            // says it over the other sections, this is where
                            // the user who pressed the button looks.
                            Label {
                                objectName: "connectFailureReason"
                                Layout.alignment: Qt.AlignHCenter
                                Layout.maximumWidth: Math.min(360, stateColumn.width)
                                Layout.topMargin: 4
                                visible: screen.state === TunnelState.Error && failure.hasReason
                                text: failure.text
                                color: Theme.errorText
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                font.pixelSize: 13
                            }
                            RowLayout {
                                Layout.alignment: Qt.AlignHCenter
                                Layout.topMargin: 10
                                spacing: 6
                                HalvexIcon {
                                    iconName: "clock"
                                    size: 16
                                    color: screen.connected ? Theme.onSurface : Theme.onSurfaceVariant
                                }
                                Label {
                                    objectName: "uptimeText"
                                    text: SessionFormat.uptime(screen.connected, screen.tunnel.connectedSince, screen.now)
                                    color: screen.connected ? Theme.onSurface : Theme.onSurfaceVariant
                                    font.pixelSize: 16
                                    // A label's accessible name follows its text,
                                    // and each new name is an event: a clock that
                                    // ticks every second is left out of the tree,
                                    // its name fixed (empty) so that it fires none.
                                    Accessible.name: ""
                                    Accessible.ignored: true
                                }
                            }
                            Label {
                                objectName: "trafficText"
                                Layout.alignment: Qt.AlignHCenter
                                text: "↑ " + SessionFormat.bytes(screen.connected, screen.tunnel.hasStats, screen.tunnel.bytesUp)
                                      + "     ↓ "
                                      + SessionFormat.bytes(screen.connected, screen.tunnel.hasStats, screen.tunnel.bytesDown)
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 13
                                // The counters change with every sample: out of
                                // the tree for the same reason as the clock.
                                Accessible.name: ""
                                Accessible.ignored: true
                            }
                        }
                    }

                    InviteChip {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.bottomMargin: 8
                        visible: screen.account.signedIn
                        onClicked: if (screen.navigator) screen.navigator.openScreen(Qt.resolvedUrl("ReferralScreen.qml"), {})
                    }
                    LocationChip {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.bottomMargin: 8
                        regionLabel: SessionFormat.regionLabel(screen.saved.hasActive,
                                                               screen.saved.activeSni,
                                                               screen.location ? screen.location.countryCode : "",
                                                               screen.location ? screen.location.cityName : "",
                                                               screen.russian)
                        onClicked: screen.openLocations()
                    }
                }
            }
        }
    }

    TunnelFailureText {
        id: failure
        code: screen.tunnel.lastError.code
        reason: screen.tunnel.lastError.text
    }

    SpokenLocation {
        id: spokenPlace
        location: screen.location
        server: screen.saved.activeServer
    }

    SetupWizard {
        id: setupWizard
    }

    HalvexSnackbar {
        id: snackbar
        objectName: "connectSnackbar"
    }
}
