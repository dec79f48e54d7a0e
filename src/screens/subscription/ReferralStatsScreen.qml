// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// "Invite stats": how many friends were invited and how many rewards are
// pending or granted, then one row per invited friend with the date they
// signed up and their reward. Pull down to reload.
SupportPage {
    id: page
    objectName: "referralStatsScreen"

    title: L10n.referralStatsTitle

    readonly property var info: referrals.info
    readonly property bool ready: referrals.loaded && !referrals.failed && !!info
    readonly property ReferredUserModel invited: referrals.invited
    readonly property int invitedShown: ready ? invited.count : 0

    Component.onCompleted: referrals.reload()

    ReferralData {
        id: referrals
        account: App.account
    }

    BusyIndicator {
        objectName: "referralStatsLoading"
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
        objectName: "referralStatsList"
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
            width: Math.min(720, scroller.width - 32)
            x: (scroller.width - width) / 2
            y: 16
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                StatChip {
                    objectName: "referralStatInvited"
                    value: page.ready ? page.info.invitedCount : 0
                    label: L10n.referralStatsInvited
                }
                StatChip {
                    objectName: "referralStatPending"
                    value: page.ready ? page.info.pendingRewards : 0
                    label: L10n.referralStatsPending
                }
                StatChip {
                    objectName: "referralStatGranted"
                    value: page.ready ? page.info.grantedRewards : 0
                    label: L10n.referralStatsGranted
                }
            }

            Label {
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.leftMargin: 4
                text: L10n.referralInvitedHeader
                color: Theme.onSurfaceVariant
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }

            Label {
                objectName: "referralEmpty"
                Layout.fillWidth: true
                Layout.leftMargin: 4
                visible: page.invitedShown === 0
                text: L10n.referralEmpty
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }

            HalvexCard {
                Layout.fillWidth: true
                visible: page.invitedShown > 0
                ColumnLayout {
                    width: parent.width
                    spacing: 0
                    Repeater {
                        model: page.ready ? page.invited : null
                        delegate: InvitedTile {
                            required property int index
                            objectName: "invitedRow" + index
                            Layout.fillWidth: true
                            first: index === 0
                        }
                    }
                }
            }
        }
    }

    PullToReload {
        flickable: scroller
        busy: referrals.loading && referrals.loaded
        onReloadRequested: referrals.reload()
    }

    component StatChip: HalvexCard {
        property int value
        property string label
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        ColumnLayout {
            width: parent.width
            spacing: 2
            Label {
                objectName: "statValue"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 14
                text: value
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 28
                font.weight: Font.Bold
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 14
                text: label
                color: Theme.onSurfaceVariant
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
        }
    }

    component InvitedTile: ColumnLayout {
        id: tile
        required property string email
        required property date createdAt
        required property string rewardStatus
        required property int rewardAmount
        property bool first: false
        readonly property bool granted: rewardStatus === "granted"
        readonly property bool pending: rewardStatus === "pending"
        readonly property string dateText: SubscriptionFormat.shortDateText(createdAt, L10n.languageCode)
        spacing: 0
        HalvexDivider { Layout.fillWidth: true; visible: !tile.first }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 12
            HalvexIcon {
                folder: "screens/subscription/icons"
                iconName: "person"
                color: Theme.onSurfaceVariant
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "invitedEmail"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignLeft
                    text: tile.email.length > 0 ? tile.email : L10n.referralAnon
                    elide: Text.ElideRight
                    color: Theme.onSurface
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                }
                Label {
                    objectName: "invitedDate"
                    visible: text.length > 0
                    text: tile.dateText
                    color: Theme.onSurfaceVariant
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
            }
            Rectangle {
                id: rewardChip
                visible: tile.granted || tile.pending
                readonly property color tone: tile.granted ? Theme.primary : Theme.onSurfaceVariant
                readonly property color toneText: tile.granted ? Theme.primaryText : Theme.onSurfaceVariant
                implicitWidth: chipRow.implicitWidth + 16
                implicitHeight: chipRow.implicitHeight + 8
                radius: height / 2
                color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
                RowLayout {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 4
                    HalvexIcon {
                        folder: "screens/subscription/icons"
                        iconName: tile.granted ? "check" : "clock"
                        size: 14
                        color: rewardChip.tone
                    }
                    Label {
                        objectName: "invitedReward"
                        text: tile.granted ? L10n.referralRewardDays(tile.rewardAmount) : L10n.referralRewardPending
                        color: rewardChip.toneText
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
    }
}
