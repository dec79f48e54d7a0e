// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// Asks for an e-mail (it must contain "@") and a password of at least
// eight characters. The link button (or Enter) checks both and, when they
// pass, closes with the trimmed e-mail and the password as typed.
Dialog {
    id: dialog
    objectName: "attachEmailDialog"

    signal emailChosen(string email, string password)
    property bool validating: false
    readonly property bool emailValid: email.text.indexOf("@") >= 0
    readonly property bool passwordValid: password.text.length >= 8

    function openEmpty() {
        validating = false
        email.text = ""
        password.text = ""
        password.echoMode = TextInput.Password
        open()
        email.forceActiveFocus()
    }

    function submit() {
        validating = true
        if (!emailValid || !passwordValid)
            return
        const address = email.text.trim()
        const secret = password.text
        password.text = ""
        close()
        emailChosen(address, secret)
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent.width - 48, 440)
    modal: true
    title: L10n.attachEmailTitle
    onClosed: password.text = ""

    contentItem: ColumnLayout {
        spacing: 8
        HalvexTextField {
            id: email
            objectName: "attachEmailField"
            Layout.fillWidth: true
            label: L10n.emailLabel
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            onAccepted: dialog.submit()
        }
        Label {
            objectName: "attachEmailError"
            visible: dialog.validating && !dialog.emailValid
            text: L10n.emailInvalid
            color: Theme.errorText
            font.pixelSize: 12
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            HalvexTextField {
                id: password
                objectName: "attachPasswordField"
                Layout.fillWidth: true
                label: L10n.passwordLabel
                echoMode: TextInput.Password
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                onAccepted: dialog.submit()
            }
            ToolButton {
                objectName: "attachPasswordReveal"
                Accessible.name: password.echoMode === TextInput.Password ? L10n.showPassword : L10n.hidePassword
                icon.source: password.echoMode === TextInput.Password
                             ? "image://icon/screens/login/icons/eye.svg"
                             : "image://icon/screens/login/icons/eye-off.svg"
                icon.color: Theme.onSurfaceVariant
                onClicked: password.echoMode = password.echoMode === TextInput.Password ? TextInput.Normal
                                                                                          : TextInput.Password
            }
        }
        Label {
            objectName: "attachPasswordError"
            visible: dialog.validating && !dialog.passwordValid
            text: L10n.passwordMinLength
            color: Theme.errorText
            font.pixelSize: 12
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "attachEmailCancel"
            text: L10n.cancel
            flat: true
            onClicked: dialog.close()
        }
        Button {
            objectName: "attachEmailSubmit"
            text: L10n.signInMethodAttach
            flat: true
            onClicked: dialog.submit()
        }
    }
}
