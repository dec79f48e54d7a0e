// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The account's plan: the status card, the promo card and the payment
// history. Opening it, and pulling it down, pulls the profile, refreshes
// the subscription and fetches the payments.
SupportPage {
    id: page
    objectName: "subscriptionScreen"

    title: L10n.subscription

    readonly property var account: App.account
    // Day counts are taken against the time of the last load or change.
    property date now: new Date()

    Component.onCompleted: data.reload()

    Connections {
        target: page.account
        function onChanged() { page.now = new Date() }
    }

    SubscriptionScreenData {
        id: data
        account: App.account
        onReloaded: page.now = new Date()
    }

    BillingOpener {
        id: opener
        onFailed: link => {
            snackbar.show(L10n.couldNotOpenBrowser(link))
        }
    }

    BusyIndicator {
        objectName: "subscriptionLoading"
        anchors.centerIn: parent
        running: data.loading && !data.loaded
        visible: running
    }

    Flickable {
        id: scroller
        objectName: "subscriptionList"
        anchors.fill: parent
        visible: data.loaded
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

            SubscriptionStatusCard {
                Layout.fillWidth: true
                subscription: page.account.subscription
                me: page.account.me
                now: page.now
                busy: opener.busy
                onOpenBilling: opener.open("/app/subscription")
            }

            PromoCard {
                Layout.fillWidth: true
                onRedeemed: data.reload()
            }

            PaymentsCard {
                Layout.fillWidth: true
                payments: data.payments
            }
        }
    }

    PullToReload {
        flickable: scroller
        busy: data.loading && data.loaded
        onReloadRequested: data.reload()
    }

    HalvexSnackbar {
        id: snackbar
        objectName: "subscriptionSnackbar"
    }
}
