// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// Signs this device in from another one: shows a QR code of a fresh sign-in
// link with its countdown and waits for the other device's approval. Closes
// itself once the approved session is adopted.
LoginSubpage {
    id: screen
    objectName: "qrLoginDisplayScreen"
    title: L10n.qrLoginTitle
    maxContentWidth: 400

    readonly property int qrState: session.state

    QrLoginSession {
        id: session
        objectName: "qrLoginSession"
        account: App.account
        onSignedIn: screen.close()
    }

    Component.onCompleted: session.restart()
    Component.onDestruction: session.cancel()

    BusyIndicator {
        objectName: "qrProgress"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 48
        visible: screen.qrState === QrLoginSession.Loading || screen.qrState === QrLoginSession.Approving
        running: visible
    }

    ColumnLayout {
        objectName: "qrWaiting"
        Layout.fillWidth: true
        visible: screen.qrState === QrLoginSession.Waiting
        spacing: 18

        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: L10n.qrLoginExplain
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: 15
        }

        Item {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 240 + 32
            implicitHeight: 240 + 32

            // A light shadow under the white card.
            Rectangle {
                x: 0; y: 3
                width: parent.width; height: parent.height
                radius: 20
                color: Qt.rgba(0, 0, 0, Theme.dark ? 0.35 : 0.10)
            }
            Rectangle {
                anchors.fill: parent
                radius: 20
                color: "white"
                QrCodeItem {
                    objectName: "qrCode"
                    anchors.centerIn: parent
                    width: 240
                    height: 240
                    text: session.link
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            LoginIcon {
                glyph: "timer"
                side: 20
                color: Theme.onSurfaceVariant
            }
            Label {
                objectName: "qrCountdown"
                text: L10n.qrLoginCountdown(session.remainingSeconds)
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: Font.Medium
            }
        }

        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: L10n.qrLoginWaitingHint
            color: Theme.onSurfaceVariant
            font.family: Theme.fontFamily
        }
    }

    QrLoginStatusView {
        objectName: "qrStatus"
        Layout.fillWidth: true
        visible: screen.qrState >= QrLoginSession.Expired
        iconName: {
            switch (screen.qrState) {
            case QrLoginSession.Expired: return "refresh"
            case QrLoginSession.Rejected: return "shield"
            case QrLoginSession.Error: return "error"
            default: return "cloud-off"
            }
        }
        iconColor: screen.qrState === QrLoginSession.Rejected || screen.qrState === QrLoginSession.Error
                   ? Theme.error : Theme.onSurfaceVariant
        title: {
            switch (screen.qrState) {
            case QrLoginSession.Expired: return L10n.qrLoginExpiredTitle
            case QrLoginSession.Rejected: return L10n.qrLoginRejectedTitle
            case QrLoginSession.Error: return L10n.qrLoginErrorTitle
            default: return L10n.qrLoginUnsupportedTitle
            }
        }
        body: {
            switch (screen.qrState) {
            case QrLoginSession.Expired: return L10n.qrLoginExpiredBody
            case QrLoginSession.Rejected: return L10n.qrLoginRejectedBody
            case QrLoginSession.Error: return L10n.qrLoginErrorBody
            default: return L10n.qrLoginUnsupportedBody
            }
        }
        buttonText: {
            switch (screen.qrState) {
            case QrLoginSession.Expired: return L10n.qrLoginRefresh
            case QrLoginSession.Unsupported: return L10n.qrLoginUnsupportedBack
            default: return L10n.retry
            }
        }
        onTriggered: {
            if (screen.qrState === QrLoginSession.Unsupported)
                screen.close()
            else
                session.restart()
        }
    }
}
