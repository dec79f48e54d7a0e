// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The account's signed-in sessions. Loads on opening and when pulled down;
// every failure looks like an empty list. Ending one asks first, then
// reports and reloads. The title bar's scan button approves another
// device's QR sign-in.
SupportPage {
    id: page
    objectName: "sessionsScreen"

    // The main screen: `openScreen(component, properties)`.
    property var navigator: null
    property bool gone: false

    title: L10n.mySessions
    actions: ToolButton {
        objectName: "sessionAddByQr"
        enabled: !!page.navigator
        icon.source: "image://icon/screens/devices/icons/qr.svg"
        icon.color: Theme.titleBarForeground
        ToolTip.visible: hovered
        ToolTip.text: L10n.sessionAddByQr
        Accessible.name: L10n.sessionAddByQr
        onClicked: page.addByQr()
    }

    Component.onDestruction: gone = true

    function displayLabel(label) {
        return label.length > 0 ? label : L10n.sessionUnknown
    }

    function detailLine(ipAddress, ageFrom) {
        const age = TicketAgeText.of(ageFrom)
        return ipAddress.length > 0 ? ipAddress + " · " + age : age
    }

    function askRevoke(sessionId, deviceLabel) {
        revokeDialog.sessionId = sessionId
        revokeDialog.body = L10n.sessionRevokeBody(displayLabel(deviceLabel))
        revokeDialog.open()
    }

    // Scans a sign-in code and approves it. The scanner and the approval
    // screen close themselves right after answering, so each next step
    // waits until they have left the stack.
    function addByQr() {
        if (!navigator)
            return
        const scanner = navigator.openScreen(Qt.resolvedUrl("QrScannerScreen.qml"),
                                             { navigator: navigator, signInOnly: true })
        scanner.finished.connect(text => {
            if (text.length > 0)
                Qt.callLater(page.approveScanned, text)
        })
    }

    function approveScanned(text) {
        if (gone || !navigator)
            return
        const nonce = sessions.loginNonce(text)
        if (nonce.length === 0) {
            snackbar.show(L10n.qrLoginRejectedTitle)
            return
        }
        const approval = navigator.openScreen(Qt.resolvedUrl("QrApproveConfirmScreen.qml"), { navigator: navigator, nonce: nonce })
        approval.finished.connect(approved => {
            if (approved && !page.gone) {
                snackbar.show(L10n.qrApproveSuccess)
                sessions.reload()
            }
        })
    }

    SessionsController {
        id: sessions
        account: App.account
        onRevokeFinished: ok => snackbar.show(ok ? L10n.sessionRevokeSuccess : L10n.sessionRevokeFailed)
    }
    Component.onCompleted: sessions.reload()

    BusyIndicator {
        objectName: "sessionsLoading"
        anchors.centerIn: parent
        running: sessions.loading && !sessions.loaded
        visible: running
    }

    ListView {
        id: list
        objectName: "sessionsList"
        anchors.fill: parent
        anchors.margins: 16
        visible: sessions.loaded
        spacing: 8
        model: sessions.sessions
        boundsBehavior: Flickable.DragOverBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true

        delegate: AccountListCard {
            required property string sessionId
            required property string deviceLabel
            required property string ipAddress
            required property string userAgent
            required property date ageFrom
            required property string platformIcon
            required property int index
            objectName: "sessionRow" + index
            width: list.width
            iconName: platformIcon
            title: page.displayLabel(deviceLabel)
            line1: userAgent
            line2: page.detailLine(ipAddress, ageFrom)
            actionIcon: "logout"
            actionTip: L10n.sessionRevokeConfirm
            actionName: L10n.endNamedSession(title)
            actionObjectName: "sessionEnd" + index
            onActionRequested: page.askRevoke(sessionId, deviceLabel)
        }
    }

    AccountListMessage {
        objectName: "sessionsEmptyView"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        visible: sessions.loaded && sessions.sessions.count === 0
        text: L10n.sessionNone
        textObjectName: "sessionsEmptyText"
    }

    PullToReload {
        flickable: list
        busy: sessions.loading && sessions.loaded
        onReloadRequested: sessions.reload()
    }

    ConfirmDialog {
        id: revokeDialog
        objectName: "sessionEndDialog"
        namePrefix: "sessionEnd"
        property string sessionId
        title: L10n.sessionRevokeTitle
        confirmText: L10n.sessionRevokeConfirm
        onConfirmed: sessions.revoke(sessionId)
    }

    HalvexSnackbar {
        id: snackbar
        objectName: "sessionsSnackbar"
    }
}
