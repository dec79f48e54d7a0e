// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import Halvex

// The e-mail form of one tab: e-mail and password with their checks, the
// account holder's error, the submit button, and the other ways in.
// `keyPrefix` names the elements ("login-email", "signup-submit", …).
ColumnLayout {
    id: form

    property string keyPrefix: "login"
    property bool signUp: false
    property string submitText
    property string dividerText
    property var methods: []
    signal methodTriggered(string key)

    readonly property var account: App.account
    readonly property bool busy: account.busy
    // Checks show once the user has tried to submit, then follow the typing.
    property bool validating: false
    readonly property string emailError: emailField.text.indexOf("@") >= 0 ? "" : L10n.emailInvalid
    readonly property string passwordError: passwordField.text.length === 0 ? L10n.fieldRequired
                                          : signUp && passwordField.text.length < 8 ? L10n.passwordTooWeak
                                          : ""

    function submit() {
        if (busy)
            return
        validating = true
        if (emailError.length > 0 || passwordError.length > 0)
            return
        const email = emailField.text.trim()
        if (signUp)
            account.registerFromUi(email, passwordField.text, L10n.languageCode)
        else
            account.loginFromUi(email, passwordField.text, L10n.languageCode)
    }

    spacing: 12

    HalvexTextField {
        id: emailField
        objectName: form.keyPrefix + "-email"
        Layout.fillWidth: true
        label: L10n.emailLabel
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        onAccepted: passwordField.forceActiveFocus()
    }
    LoginFieldError {
        objectName: form.keyPrefix + "-email-error"
        text: form.validating ? form.emailError : ""
    }

    LoginSecretField {
        id: passwordField
        objectName: form.keyPrefix + "-password"
        Layout.fillWidth: true
        label: L10n.passwordLabel
        onAccepted: form.submit()
    }
    LoginFieldError {
        objectName: form.keyPrefix + "-password-error"
        text: form.validating ? form.passwordError : ""
    }

    LoginErrorBanner {
        objectName: form.keyPrefix + "-error"
        Layout.fillWidth: true
        visible: form.account.loginError.length > 0
        text: visible ? LoginErrorText.forLoginScreen(form.account.loginError, L10n.languageCode) : ""
    }

    LoginPrimaryButton {
        objectName: form.keyPrefix + "-submit"
        Layout.fillWidth: true
        Layout.topMargin: 4
        text: form.submitText
        loading: form.busy
        enabled: !form.busy
        onClicked: form.submit()
    }
    // A server that never finishes answering must not hold the form.
    HalvexTextButton {
        objectName: form.keyPrefix + "-cancel"
        Layout.alignment: Qt.AlignHCenter
        visible: form.busy
        text: L10n.cancel
        onClicked: form.account.cancelSignIn()
    }

    LoginOrDivider {
        Layout.fillWidth: true
        Layout.topMargin: 8
        text: form.dividerText
    }

    LoginMethodRow {
        objectName: form.keyPrefix + "-methods"
        Layout.fillWidth: true
        enabled: !form.busy
        model: form.methods
        onTriggered: key => form.methodTriggered(key)
    }
}
