// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// E-mail sign-in: the two fields, their checks and the account holder's
// error code under them.
Page {
    id: form
    objectName: "signInForm"

    readonly property var account: App.account
    property bool submitted: false
    readonly property bool emailValid: emailField.text.indexOf("@") >= 0
    readonly property bool passwordValid: passwordField.text.length > 0

    function submit() {
        submitted = true
        if (account.busy || !emailValid || !passwordValid)
            return
        account.loginFromUi(emailField.text.trim(), passwordField.text, L10n.languageCode)
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 380)
        spacing: 14

        LogoMark {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 72
            implicitHeight: 72
        }

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: L10n.signIn
            font.pixelSize: 22
            font.weight: Font.DemiBold
        }

        HalvexTextField {
            id: emailField
            objectName: "login-email"
            Layout.fillWidth: true
            label: "Email"
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            onAccepted: passwordField.forceActiveFocus()
            onTextChanged: form.account.clearLoginError()
        }
        Label {
            visible: form.submitted && !form.emailValid
            text: "invalid"
            color: Theme.error
        }

        HalvexTextField {
            id: passwordField
            objectName: "login-password"
            Layout.fillWidth: true
            label: "Password"
            echoMode: TextInput.Password
            onAccepted: form.submit()
            onTextChanged: form.account.clearLoginError()
        }
        Label {
            visible: form.submitted && !form.passwordValid
            text: "required"
            color: Theme.error
        }

        Label {
            objectName: "loginError"
            Layout.fillWidth: true
            visible: form.account.loginError.length > 0
            text: form.account.loginError === "invalid_credentials" ? L10n.errLoginFailedGeneric
                                                                     : form.account.loginError
            color: Theme.error
            wrapMode: Text.Wrap
        }

        HalvexFilledButton {
            objectName: "login-submit"
            Layout.fillWidth: true
            text: L10n.signIn
            enabled: !form.account.busy
            onClicked: form.submit()
        }
    }
}
