// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// Redeems a promo code typed in capitals (Enter submits). A success clears
// the field and asks the screen to reload; a failure keeps the code and
// says why.
HalvexCard {
    id: card
    objectName: "promoCard"

    signal redeemed()

    function submit() {
        redeemer.submit(field.text)
    }

    PromoRedeemer {
        id: redeemer
        onRedeemed: {
            field.text = ""
            card.redeemed()
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.bottomMargin: 0
            spacing: 12
            HalvexIcon {
                folder: "screens/subscription/icons"
                iconName: "ticket"
                color: Theme.primary
            }
            Label {
                Layout.fillWidth: true
                text: L10n.promoCode
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 12
            HalvexTextField {
                id: field
                objectName: "promoCardField"
                Layout.fillWidth: true
                enabled: !redeemer.busy
                placeholderText: L10n.promoCodeHint
                // Named as the card's title reads, not by the sample code.
                Accessible.name: L10n.promoCode
                font.capitalization: Font.AllUppercase
                inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
                onAccepted: card.submit()
            }
            Item {
                Layout.preferredWidth: Math.max(button.implicitWidth, 48)
                Layout.preferredHeight: 48
                HalvexFilledButton {
                    id: button
                    objectName: "promoCardRedeem"
                    anchors.fill: parent
                    visible: !redeemer.busy
                    text: L10n.promoRedeemButton
                    onClicked: card.submit()
                }
                BusyIndicator {
                    objectName: "promoCardBusy"
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    running: redeemer.busy
                    visible: running
                }
            }
        }

        Label {
            objectName: "promoCardSuccess"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: redeemer.succeeded
            text: redeemer.succeeded ? SubscriptionFormat.promoSuccessText(redeemer.benefitDays, L10n.languageCode) : ""
            wrapMode: Text.Wrap
            color: Theme.primaryText
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
        Label {
            objectName: "promoCardError"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: redeemer.failed
            text: redeemer.failed ? SubscriptionFormat.promoErrorText(redeemer.errorCode, L10n.languageCode) : ""
            wrapMode: Text.Wrap
            color: Theme.errorText
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
        Item { implicitHeight: 6 }
    }
}
