// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Halvex

// Choosing a PIN in two steps, pushed on a StackView: type it, then type it
// again. A confirmed PIN is handed out by pinChosen just before the screen
// closes; leaving by the back arrow (or Escape) hands out nothing. Storing
// the PIN is the caller's business.
LoginSubpage {
    id: setup
    objectName: "pinSetupScreen"

    property int step: 0
    property string error: ""

    signal pinChosen(string pin)

    title: step === 0 ? L10n.lockPinSetTitle : L10n.lockPinConfirmTitle

    // ASCII digits only: a JavaScript \d without the "u" flag is [0-9].
    function validFormat(text) {
        return text.length >= 4 && text.length <= 6 && /^\d+$/.test(text)
    }

    function next() {
        if (!validFormat(firstField.text)) {
            error = L10n.lockPinFormatError
            return
        }
        error = ""
        step = 1
        confirmField.clear()
        confirmField.forceActiveFocus()
    }

    function save() {
        if (confirmField.text !== firstField.text) {
            error = L10n.lockPinConfirmMismatch
            confirmField.clear()
            confirmField.forceActiveFocus()
            return
        }
        const pin = firstField.text
        setup.pinChosen(pin)
        setup.close()
    }

    Component.onCompleted: firstField.forceActiveFocus()

    component PinField: HalvexTextField {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 220
        horizontalAlignment: TextInput.AlignHCenter
        echoMode: TextInput.Password
        passwordCharacter: "•"
        placeholderText: "••••"
        maximumLength: 6
        inputMethodHints: Qt.ImhDigitsOnly
        font.pixelSize: 22
        font.letterSpacing: 6
    }

    IconImage {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 16
        source: "image://icon/screens/lock/icons/lock.svg"
        sourceSize.width: 48
        sourceSize.height: 48
        color: Theme.primary
    }

    Label {
        objectName: "pinSetupHint"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: setup.step === 0 ? L10n.lockPinSetHint : L10n.lockPinConfirmHint
        font.family: Theme.fontFamily
        font.pixelSize: 15
        color: Theme.onSurfaceVariant
    }

    PinField {
        id: firstField
        objectName: "pinSetupField"
        accessibleName: L10n.lockPinSetTitle
        visible: setup.step === 0
        onAccepted: setup.next()
    }

    PinField {
        id: confirmField
        objectName: "pinConfirmField"
        accessibleName: L10n.lockPinConfirmTitle
        visible: setup.step === 1
        onAccepted: setup.save()
    }

    Label {
        objectName: "pinSetupError"
        Layout.fillWidth: true
        Layout.preferredHeight: 20
        horizontalAlignment: Text.AlignHCenter
        text: setup.error
        font.family: Theme.fontFamily
        font.pixelSize: 13
        color: Theme.errorText
    }

    HalvexFilledButton {
        objectName: setup.step === 0 ? "pinSetupNext" : "pinSetupSave"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 220
        text: setup.step === 0 ? L10n.lockPinSetNext : L10n.save
        onClicked: setup.step === 0 ? setup.next() : setup.save()
    }
}
