// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// Sign-in with an anonymous account's number and passphrase. Closes itself
// after a successful sign-in (the gate has left the sign-in screen by then).
LoginSubpage {
    id: screen
    objectName: "passphraseLoginScreen"
    title: L10n.passphraseLoginTitle
    maxContentWidth: 480

    readonly property var account: App.account
    property bool validating: false
    property bool waitingForResult: false
    readonly property string numberError: numberField.text.trim().length === 0 ? L10n.fieldRequired : ""
    readonly property string phraseError: phraseField.text.trim().length === 0 ? L10n.fieldRequired : ""

    function submit() {
        if (account.busy)
            return
        validating = true
        if (numberError.length > 0 || phraseError.length > 0)
            return
        waitingForResult = true
        account.passphraseLoginFromUi(numberField.text, phraseField.text, L10n.languageCode)
    }

    // Back on the sign-in screen, this screen's error is not the e-mail
    // form's.
    StackView.onRemoved: screen.account.clearLoginError()

    Connections {
        target: screen.account
        function onPassphraseLoginFinished(ok) {
            if (!screen.waitingForResult)
                return
            screen.waitingForResult = false
            if (ok)
                screen.close()
        }
    }

    Label {
        Layout.fillWidth: true
        text: L10n.passphraseLoginIntro
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
        font.family: Theme.fontFamily
        font.pixelSize: 15
    }

    HalvexTextField {
        id: numberField
        objectName: "passphrase-account-number"
        Layout.fillWidth: true
        label: L10n.accountNumberLabel
        placeholderText: activeFocus ? "K7M3-X9YA" : ""
        inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
        font.family: "monospace"
        onTextEdited: {
            const formatted = AccountNumberFormatter.format(text)
            if (formatted !== text)
                text = formatted
            cursorPosition = text.length
        }
        onAccepted: phraseField.forceActiveFocus()
    }
    LoginFieldError {
        objectName: "passphrase-account-number-error"
        text: screen.validating ? screen.numberError : ""
    }

    LoginSecretField {
        id: phraseField
        objectName: "passphrase-secret"
        Layout.fillWidth: true
        label: L10n.passphraseLabel
        placeholderText: activeFocus ? "word-word-word-word-word" : ""
        onAccepted: screen.submit()
    }
    LoginFieldError {
        objectName: "passphrase-secret-error"
        text: screen.validating ? screen.phraseError : ""
    }

    Label {
        objectName: "passphrase-login-error"
        Layout.fillWidth: true
        visible: screen.account.loginError.length > 0
        text: visible ? LoginErrorText.forPassphraseLogin(screen.account.loginError, L10n.languageCode) : ""
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: Theme.errorText
        font.family: Theme.fontFamily
    }

    LoginPrimaryButton {
        objectName: "passphrase-submit"
        Layout.fillWidth: true
        fill: Theme.filledButtonBackground
        labelColor: Theme.filledButtonForeground
        text: L10n.signIn
        loading: screen.account.busy
        enabled: !screen.account.busy
        onClicked: screen.submit()
    }
    HalvexTextButton {
        objectName: "passphrase-cancel"
        Layout.alignment: Qt.AlignHCenter
        visible: screen.account.busy
        text: L10n.cancel
        onClicked: screen.account.cancelSignIn()
    }
}
