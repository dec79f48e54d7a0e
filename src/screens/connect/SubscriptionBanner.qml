// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The subscription's end: "Subscription expired" once it has ended, or the
// days left when fewer than 8 remain; hidden otherwise and without a
// subscription. "Renew" and a tap on the strip open the billing pages.
AbstractButton {
    id: banner
    objectName: "subscriptionBanner"

    // A text for the screen's transient message.
    signal message(string text)

    readonly property var account: App.account
    readonly property var subscription: account.subscription
    readonly property bool hasSubscription: subscription !== undefined && subscription !== null
    // Re-read whenever the holder changes: a refresh may move the end.
    property date now: new Date()
    readonly property int mode: SubscriptionFormat.bannerState(hasSubscription,
                                                               hasSubscription ? subscription.status : "",
                                                               hasSubscription ? subscription.endAt : new Date(NaN),
                                                               now)
    readonly property bool expired: mode === SubscriptionFormat.Expired
    readonly property int daysLeft: hasSubscription ? SubscriptionFormat.daysLeft(subscription.endAt, now) : 0
    readonly property color foreground: expired ? Theme.errorText : tones.amberForeground

    Connections {
        target: banner.account
        function onChanged() { banner.now = new Date() }
    }
    // Crossing the end while the screen is open.
    Timer {
        interval: 60000
        repeat: true
        running: banner.hasSubscription
        onTriggered: banner.now = new Date()
    }

    visible: mode !== SubscriptionFormat.BannerHidden
    // One button for a screen reader, named by the title.
    Accessible.name: title.text
    Accessible.description: body.visible ? body.text : ""
    implicitHeight: visible ? content.implicitHeight + 16 : 0
    onClicked: opener.open("/app/billing")

    BillingTones { id: tones }

    BillingOpener {
        id: opener
        onFailed: link => banner.message(L10n.couldNotOpenBrowser(link))
    }

    background: Rectangle {
        radius: 12
        color: banner.expired ? tones.errorContainer : tones.amberBackground
    }

    contentItem: RowLayout {
        id: content
        spacing: 12
        HalvexIcon {
            Layout.leftMargin: 12
            folder: "screens/subscription/icons"
            iconName: banner.expired ? "lock-clock" : "clock"
            color: banner.foreground
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                id: title
                objectName: "subscriptionBannerTitle"
                Accessible.ignored: true
                Layout.fillWidth: true
                text: banner.expired ? L10n.subscriptionBannerExpiredTitle
                                     : L10n.subscriptionBannerExpiringSoon(SubscriptionFormat.shownDays(banner.daysLeft))
                color: banner.foreground
                font.bold: true
                wrapMode: Text.Wrap
            }
            Label {
                id: body
                objectName: "subscriptionBannerBody"
                Accessible.ignored: true
                Layout.fillWidth: true
                visible: banner.expired
                text: L10n.subscriptionBannerExpiredBody
                color: banner.foreground
                wrapMode: Text.Wrap
                font.pixelSize: 13
            }
        }
        HalvexTextButton {
            objectName: "subscriptionBannerRenew"
            Layout.rightMargin: 4
            enabled: !opener.busy
            text: L10n.subscriptionRenew
            onClicked: opener.open("/app/billing")
        }
    }
}
