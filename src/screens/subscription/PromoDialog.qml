// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// Asks for a promo code. "Apply" (or Enter) redeems it; a success pulls the
// profile and refreshes the configuration in the background, closes the
// dialog and hands the success text to `succeeded`; a failure stays open
// with the code kept and the reason under the field.
Dialog {
    id: dialog
    objectName: "promoDialog"

    signal succeeded(string message)

    function openEmpty() {
        redeemer.clear()
        field.text = ""
        open()
        field.forceActiveFocus()
    }

    function submit() {
        redeemer.submit(field.text)
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent.width - 48, 440)
    modal: true
    closePolicy: redeemer.busy ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: L10n.trialPromoDialogTitle

    PromoRedeemer {
        id: redeemer
        refreshAccount: true
        onRedeemed: days => {
            dialog.close()
            dialog.succeeded(SubscriptionFormat.promoSuccessText(days, L10n.languageCode))
        }
    }

    contentItem: ColumnLayout {
        spacing: 8
        HalvexTextField {
            id: field
            objectName: "promoDialogField"
            Layout.fillWidth: true
            enabled: !redeemer.busy
            placeholderText: L10n.promoDialogHint
            // Named by what it takes, not by the hint inside it.
            Accessible.name: L10n.promoCode
            font.capitalization: Font.AllUppercase
            inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
            onAccepted: dialog.submit()
        }
        Label {
            objectName: "promoDialogError"
            Layout.fillWidth: true
            visible: redeemer.failed
            text: redeemer.failed ? SubscriptionFormat.promoErrorText(redeemer.errorCode, L10n.languageCode) : ""
            wrapMode: Text.Wrap
            color: Theme.errorText
            font.family: Theme.fontFamily
            font.pixelSize: 12
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "promoDialogCancel"
            text: L10n.cancel
            flat: true
            enabled: !redeemer.busy
            onClicked: dialog.close()
        }
        Button {
            objectName: "promoDialogApply"
            flat: true
            enabled: !redeemer.busy
            text: redeemer.busy ? "" : L10n.trialPromoApply
            onClicked: dialog.submit()
            BusyIndicator {
                objectName: "promoDialogBusy"
                anchors.centerIn: parent
                width: 24
                height: 24
                running: redeemer.busy
                visible: running
            }
        }
    }
}
