// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The plan as it stands: the chosen subscription with its status chip,
// renewal date, auto-renew and billing cycle (and a warning when it ends
// within a week), or, without one, the trial, the lapsed access or the free
// plan. Its button opens the billing pages.
HalvexCard {
    id: card
    objectName: "subscriptionStatusCard"

    property var subscription: null
    property var me: null
    property date now: new Date()
    property bool busy: false
    signal openBilling()

    readonly property bool hasSubscription: subscription !== undefined && subscription !== null
    readonly property bool hasProfile: me !== undefined && me !== null
    readonly property int daysLeft: hasSubscription ? SubscriptionFormat.daysLeft(subscription.endAt, now) : 0
    readonly property bool cancelled: hasSubscription && subscription.cancelled
    readonly property bool warn: hasSubscription && SubscriptionFormat.warn(subscription.status, cancelled, daysLeft)
    readonly property color tone: hasSubscription
                                  ? tones.color(SubscriptionFormat.statusTone(subscription.status, cancelled, daysLeft))
                                  : Theme.primary
    readonly property color toneText: hasSubscription
                                      ? tones.textColor(SubscriptionFormat.statusTone(subscription.status, cancelled, daysLeft))
                                      : Theme.primaryText
    // Without a subscription: "trial", "lapsed" or "free".
    readonly property string profileState: !hasProfile ? "free"
                                           : me.isTrial ? "trial"
                                           : me.accessLapsed ? "lapsed" : "free"

    BillingTones { id: tones }

    ColumnLayout {
        width: parent.width
        spacing: 12

        // Without a subscription.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.bottomMargin: 0
            visible: !card.hasSubscription
            spacing: 16
            HalvexIcon {
                Layout.alignment: Qt.AlignTop
                folder: "screens/subscription/icons"
                iconName: card.profileState === "trial" ? "hourglass"
                          : card.profileState === "lapsed" ? "lock-clock" : "premium"
                size: 32
                color: card.profileState === "trial" ? tones.amberForeground
                       : card.profileState === "lapsed" ? Theme.error : Theme.primary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    objectName: "subscriptionStatusTitle"
                    Layout.fillWidth: true
                    text: card.profileState === "trial" ? L10n.trialStatusTitle
                          : card.profileState === "lapsed" ? L10n.trialEndedTitle : L10n.subscriptionFree
                    wrapMode: Text.Wrap
                    color: Theme.onSurface
                    font.family: Theme.fontFamily
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
                Label {
                    objectName: "subscriptionStatusBody"
                    Layout.fillWidth: true
                    text: card.profileState === "trial"
                          ? L10n.trialStatusBody(SubscriptionFormat.shownDays(card.me.trialDaysLeft))
                          : card.profileState === "lapsed" ? L10n.trialEndedBody : L10n.subscriptionFreeBody
                    wrapMode: Text.Wrap
                    color: Theme.onSurfaceVariant
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
            }
        }

        // With a subscription: the header.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.bottomMargin: 0
            visible: card.hasSubscription
            spacing: 12
            HalvexIcon {
                folder: "screens/subscription/icons"
                iconName: "premium"
                size: 28
                color: card.tone
            }
            Label {
                objectName: "subscriptionPlan"
                Layout.fillWidth: true
                text: card.hasSubscription ? card.subscription.planCode.toUpperCase() : ""
                elide: Text.ElideRight
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            Rectangle {
                implicitWidth: chipText.implicitWidth + 20
                implicitHeight: chipText.implicitHeight + 8
                radius: height / 2
                color: Qt.rgba(card.tone.r, card.tone.g, card.tone.b, 0.12)
                Label {
                    id: chipText
                    objectName: "subscriptionStatusChip"
                    anchors.centerIn: parent
                    text: card.hasSubscription
                          ? SubscriptionFormat.statusChipText(card.subscription.status, card.cancelled,
                                                              L10n.languageCode)
                          : ""
                    color: card.toneText
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    font.weight: Font.Bold
                }
            }
        }

        // With a subscription: the rows.
        GridLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: card.hasSubscription
            columns: 2
            columnSpacing: 16
            rowSpacing: 8
            RowLabel { text: L10n.subscriptionExpiresAt }
            Label {
                objectName: "subscriptionEndDate"
                Layout.alignment: Qt.AlignRight
                text: card.hasSubscription ? SubscriptionFormat.dateText(card.subscription.endAt) : ""
                color: card.warn ? tones.orangeText : Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: card.warn ? Font.DemiBold : Font.Normal
            }
            RowLabel { text: L10n.subscriptionRenewal }
            RowValue {
                objectName: "subscriptionAutoRenew"
                text: card.hasSubscription && card.subscription.autoRenew ? L10n.subscriptionAutoRenewOn
                                                                          : L10n.subscriptionAutoRenewOff
            }
            RowLabel { text: L10n.subscriptionCycle }
            RowValue {
                objectName: "subscriptionCycle"
                text: (card.hasSubscription ? card.subscription.cycleMonths : 0) + " " + L10n.subscriptionMonths
            }
        }

        // Ending within a week.
        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: card.warn
            implicitHeight: warning.implicitHeight + 20
            radius: 10
            color: Qt.rgba(tones.orange.r, tones.orange.g, tones.orange.b, 0.12)
            Label {
                id: warning
                objectName: "subscriptionExpiringWarning"
                anchors.fill: parent
                anchors.margins: 10
                text: L10n.subscriptionExpiringWarning(SubscriptionFormat.shownDays(card.daysLeft))
                wrapMode: Text.Wrap
                color: tones.orangeText
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
        }

        HalvexFilledButton {
            objectName: card.hasSubscription ? "manageSubscriptionButton" : "subscriptionUpgradeButton"
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.topMargin: 4
            enabled: !card.busy
            text: card.hasSubscription ? L10n.manageSubscription : L10n.subscriptionUpgrade
            onClicked: card.openBilling()
        }
    }

    component RowLabel: Label {
        Layout.fillWidth: true
        color: Theme.onSurfaceVariant
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }
    component RowValue: Label {
        Layout.alignment: Qt.AlignRight
        color: Theme.onSurface
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }
}
