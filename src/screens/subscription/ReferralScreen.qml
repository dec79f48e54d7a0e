// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// "Invite a friend": the share link with the user's referral code, as text
// and as a QR code, and buttons that copy the link and the code. The
// statistics button opens the invite stats. Pull down to reload.
SupportPage {
    id: page
    objectName: "referralScreen"

    title: L10n.referralTitle

    readonly property var info: referrals.info
    readonly property bool ready: referrals.loaded && !referrals.failed && !!info
    readonly property string code: ready ? info.referralCode : ""
    readonly property string shareLink: ready ? SubscriptionFormat.shareLink(App.account.webOrigin, L10n.languageCode,
                                                                             code)
                                              : ""

    actions: [
        ToolButton {
            objectName: "referralStatsButton"
            icon.source: "image://icon/screens/subscription/icons/stats.svg"
            icon.color: Theme.titleBarForeground
            ToolTip.text: L10n.referralStatsTooltip
            Accessible.name: L10n.referralStatsTooltip
            ToolTip.visible: hovered
            onClicked: {
                const view = page.StackView.view
                if (view)
                    view.push(statsComponent)
            }
        }
    ]

    Component.onCompleted: referrals.reload()

    Component {
        id: statsComponent
        ReferralStatsScreen {}
    }

    ReferralData {
        id: referrals
        account: App.account
    }

    function copy(text) {
        Clipboard.setText(text)
        snackbar.timeout = 2000
        snackbar.show(L10n.referralCopied)
    }

    BusyIndicator {
        objectName: "referralLoading"
        anchors.centerIn: parent
        running: referrals.loading && !referrals.loaded
        visible: running
    }

    ReferralLoadError {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        visible: referrals.loaded && referrals.failed && !referrals.loading
        onRetry: referrals.reload()
    }

    Flickable {
        id: scroller
        objectName: "referralList"
        anchors.fill: parent
        visible: page.ready
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.DragOverBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(560, scroller.width - 32)
            x: (scroller.width - width) / 2
            y: 24
            spacing: 16

            Label {
                objectName: "referralHowItWorks"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: L10n.referralHowItWorks
                wrapMode: Text.Wrap
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 15
            }

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: 168 + 24
                height: 168 + 24
                radius: 16
                color: "white"
                QrCodeItem {
                    objectName: "referralQr"
                    anchors.centerIn: parent
                    width: 168
                    height: 168
                    text: page.shareLink
                }
            }

            HalvexCard {
                Layout.fillWidth: true
                TextEdit {
                    objectName: "referralLink"
                    width: parent.width
                    padding: 14
                    text: page.shareLink
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    horizontalAlignment: TextEdit.AlignHCenter
                    color: Theme.onSurface
                    selectionColor: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.35)
                    font.family: "monospace"
                    font.pixelSize: 14
                }
            }

            HalvexFilledButton {
                objectName: "referralCopyLink"
                Layout.fillWidth: true
                icon.source: "image://icon/screens/subscription/icons/copy.svg"
                text: L10n.referralCopyLink
                onClicked: page.copy(page.shareLink)
            }

            HalvexOutlinedButton {
                objectName: "referralCopyCode"
                Layout.fillWidth: true
                text: page.code
                font.family: "monospace"
                onClicked: page.copy(page.code)
            }
        }
    }

    PullToReload {
        flickable: scroller
        busy: referrals.loading && referrals.loaded
        onReloadRequested: referrals.reload()
    }

    HalvexSnackbar {
        id: snackbar
        objectName: "referralSnackbar"
    }
}
