// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The trial's days left with "Pay", or, once access has lapsed without a
// subscription, "Access inactive" with "Promo code" and "Pay". Hidden
// without a session or a profile, and otherwise. A tap on the strip opens
// the billing pages as "Pay" does. A screen reader reads the strip as one
// button, named by its title.
AbstractButton {
    id: banner
    objectName: "trialBanner"
    Accessible.name: title.text
    Accessible.description: body.visible ? body.text : ""

    // A text for the screen's transient message.
    signal message(string text)

    readonly property var account: App.account
    readonly property var me: account.me
    readonly property bool hasProfile: me !== undefined && me !== null
    readonly property int mode: SubscriptionFormat.trialBannerState(account.signedIn, hasProfile,
                                                                    hasProfile && me.isTrial,
                                                                    hasProfile && me.accessLapsed,
                                                                    !!account.subscription)
    readonly property bool trial: mode === SubscriptionFormat.Trial
    readonly property color foreground: trial ? tones.amberForeground : Theme.errorText

    visible: mode !== SubscriptionFormat.TrialHidden
    implicitHeight: visible ? content.implicitHeight + 16 : 0
    onClicked: opener.open("/app/subscription")

    BillingTones { id: tones }

    BillingOpener {
        id: opener
        onFailed: link => banner.message(L10n.couldNotOpenBrowser(link))
    }

    PopupOnDemand {
        id: promoDialog
        parentItem: banner
        popup: Component {
            PromoDialog {
                onSucceeded: text => banner.message(text)
            }
        }
    }

    background: Rectangle {
        radius: 12
        color: banner.trial ? tones.amberBackground : tones.errorContainer
    }

    contentItem: RowLayout {
        id: content
        spacing: 12
        HalvexIcon {
            Layout.leftMargin: 12
            folder: "screens/subscription/icons"
            iconName: banner.trial ? "hourglass" : "lock-clock"
            color: banner.foreground
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                id: title
                objectName: "trialBannerTitle"
                Accessible.ignored: true
                Layout.fillWidth: true
                text: banner.trial
                      ? L10n.trialBannerDaysLeft(SubscriptionFormat.shownDays(banner.hasProfile ? banner.me.trialDaysLeft : 0))
                      : L10n.trialEndedTitle
                color: banner.foreground
                font.bold: true
                // Wrapped, not cut: the days left are the point.
                wrapMode: Text.Wrap
            }
            Label {
                id: body
                objectName: "trialBannerBody"
                Accessible.ignored: true
                Layout.fillWidth: true
                visible: !banner.trial
                text: L10n.trialEndedBody
                color: banner.foreground
                wrapMode: Text.Wrap
                font.pixelSize: 13
            }
        }
        HalvexTextButton {
            objectName: "trialBannerPromo"
            visible: !banner.trial
            text: L10n.trialPromoButton
            onClicked: promoDialog.get().openEmpty()
        }
        HalvexTextButton {
            objectName: "trialBannerPay"
            Layout.rightMargin: 4
            enabled: !opener.busy
            text: L10n.trialBannerPay
            onClicked: opener.open("/app/subscription")
        }
    }
}
