// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// Creates an anonymous account and shows its number and passphrase once.
// The session exists as soon as the account does, so the gate below has
// moved on to the main screen; this screen stays on top until the user
// confirms having saved the details.
LoginSubpage {
    id: screen
    objectName: "passphraseSignupScreen"
    title: L10n.passphraseSignupTitle
    maxContentWidth: 480
    backEnabled: !hasResult

    readonly property var account: App.account

    // Back on the sign-in screen, this screen's error is not the e-mail
    // form's.
    StackView.onRemoved: screen.account.clearLoginError()

    property string accountNumber
    property string passphrase
    readonly property bool hasResult: accountNumber.length > 0
    property bool confirmed: false
    property bool waitingForResult: false
    readonly property string fileBody: hasResult ? L10n.passphraseFileBody(accountNumber, passphrase) : ""

    function generate() {
        if (account.busy)
            return
        waitingForResult = true
        account.passphraseSignupFromUi(L10n.languageCode)
    }

    Connections {
        target: screen.account
        function onPassphraseSignupSucceeded(number, phrase) {
            if (!screen.waitingForResult)
                return
            screen.waitingForResult = false
            screen.passphrase = phrase
            screen.accountNumber = number
        }
        function onChanged() {
            // A failed attempt ends without a result.
            if (screen.waitingForResult && !screen.account.busy && screen.account.loginError.length > 0)
                screen.waitingForResult = false
        }
    }

    PassphraseFileSaver {
        id: saver
        onSaved: path => snackbar.show(L10n.passphraseFileSaved(path))
        onFailed: error => snackbar.show(L10n.passphraseFileSaveFailed(error))
    }

    HalvexSnackbar { id: snackbar; objectName: "passphraseSnackbar" }

    // ---- Introduction ----
    ColumnLayout {
        objectName: "passphraseIntro"
        Layout.fillWidth: true
        visible: !screen.hasResult
        spacing: 16

        LoginIcon {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            glyph: "shield"
            side: 72
            color: Theme.primary
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: L10n.passphraseSignupHeading
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: 22
            font.weight: Font.Bold
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: L10n.passphraseSignupIntro
            color: Theme.onSurfaceVariant
            font.family: Theme.fontFamily
            font.pixelSize: 15
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: warningRow.implicitHeight + 28
            radius: 12
            color: Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.14)
            RowLayout {
                id: warningRow
                anchors.fill: parent
                anchors.margins: 14
                spacing: 12
                LoginIcon {
                    Layout.alignment: Qt.AlignTop
                    glyph: "warning"
                    color: Theme.error
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: L10n.passphraseSignupWarning
                    color: Theme.onSurface
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
            }
        }
        Label {
            objectName: "passphrase-signup-error"
            Layout.fillWidth: true
            visible: screen.account.loginError.length > 0
            text: visible ? LoginErrorText.forPassphraseSignup(screen.account.loginError, L10n.languageCode) : ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.errorText
            font.family: Theme.fontFamily
        }
        LoginPrimaryButton {
            objectName: "passphrase-generate"
            Layout.fillWidth: true
            fill: Theme.filledButtonBackground
            labelColor: Theme.filledButtonForeground
            text: L10n.passphraseGenerate
            loading: screen.account.busy
            enabled: !screen.account.busy
            onClicked: screen.generate()
        }
        HalvexTextButton {
            objectName: "passphrase-generate-cancel"
            Layout.alignment: Qt.AlignHCenter
            visible: screen.account.busy
            text: L10n.cancel
            onClicked: screen.account.cancelSignIn()
        }
    }

    // ---- Disclosure ----
    ColumnLayout {
        objectName: "passphraseDisclosure"
        Layout.fillWidth: true
        visible: screen.hasResult
        spacing: 14

        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: L10n.passphraseSaveHeading
            color: Theme.errorText
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: L10n.passphraseShownOnceBoth
            color: Theme.onSurfaceVariant
            font.family: Theme.fontFamily
        }
        PassphraseCredentialCard {
            objectName: "passphrase-number-card"
            Layout.fillWidth: true
            label: L10n.accountNumberLabel
            value: screen.accountNumber
            onCopied: snackbar.show(L10n.copied)
        }
        PassphraseCredentialCard {
            objectName: "passphrase-phrase-card"
            Layout.fillWidth: true
            label: L10n.passphraseLabel
            value: screen.passphrase
            onCopied: snackbar.show(L10n.copied)
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            HalvexOutlinedButton {
                objectName: "passphrase-copy-both"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: L10n.passphraseCopyBoth
                onClicked: {
                    if (Clipboard.setText(screen.fileBody))
                        snackbar.show(L10n.passphraseBothCopied)
                }
            }
            HalvexOutlinedButton {
                objectName: "passphrase-save-file"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: L10n.passphraseDownload
                enabled: !saver.saving
                onClicked: saver.save(screen.accountNumber, screen.fileBody)
            }
        }
        CheckBox {
            id: savedCheck
            objectName: "passphrase-saved-check"
            Layout.fillWidth: true
            text: L10n.passphraseSavedCheck
            checked: screen.confirmed
            onToggled: screen.confirmed = checked
        }
        HalvexFilledButton {
            objectName: "passphrase-continue"
            Layout.fillWidth: true
            text: L10n.passphraseContinue
            enabled: screen.confirmed
            onClicked: screen.close()
        }
    }
}
