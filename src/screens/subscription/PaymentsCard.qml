// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The payment history: amount, provider and date, and the status in its
// colour, one row per payment as the screen keeps them.
HalvexCard {
    id: card
    objectName: "paymentsCard"

    property PaymentListModel payments

    BillingTones { id: tones }

    ColumnLayout {
        width: parent.width
        spacing: 0

        Label {
            Layout.fillWidth: true
            Layout.margins: 16
            text: L10n.subscriptionHistory
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }

        Label {
            objectName: "paymentsEmpty"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            visible: !card.payments || card.payments.count === 0
            text: L10n.subscriptionHistoryEmpty
            color: Theme.onSurfaceVariant
            font.family: Theme.fontFamily
            font.pixelSize: 14
        }

        Repeater {
            model: card.payments
            delegate: ColumnLayout {
                id: row
                required property string provider
                required property real amountCents
                required property string currency
                required property string status
                required property date createdAt
                required property int index
                readonly property color tone: tones.color(SubscriptionFormat.paymentTone(status))
                readonly property color toneText: tones.textColor(SubscriptionFormat.paymentTone(status))
                Layout.fillWidth: true
                spacing: 0
                HalvexDivider { Layout.fillWidth: true; visible: row.index > 0 }
                RowLayout {
                    objectName: "paymentRow" + row.index
                    Layout.fillWidth: true
                    Layout.margins: 16
                    Layout.topMargin: 10
                    Layout.bottomMargin: 10
                    spacing: 12
                    HalvexIcon {
                        folder: "screens/subscription/icons"
                        iconName: SubscriptionFormat.paymentIcon(row.status)
                        color: row.tone
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            objectName: "paymentAmount" + row.index
                            text: SubscriptionFormat.paymentAmount(row.amountCents, row.currency)
                            color: Theme.onSurface
                            font.family: Theme.fontFamily
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                        }
                        Label {
                            objectName: "paymentDetail" + row.index
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignLeft
                            text: row.provider + " · " + SubscriptionFormat.dateText(row.createdAt)
                            elide: Text.ElideRight
                            color: Theme.onSurfaceVariant
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                        }
                    }
                    Label {
                        objectName: "paymentStatus" + row.index
                        text: row.status.toUpperCase()
                        color: row.toneText
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        font.weight: Font.Bold
                    }
                }
            }
        }
    }
}
