// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// Asks for the app lock's PIN before a sensitive action. `show()` opens
// it; `finished(true)` follows a correct PIN, `finished(false)` Cancel.
// A click outside does not close it.
Dialog {
    id: prompt
    objectName: "pinPromptDialog"

    readonly property var lock: App.lock
    property string error: ""
    property bool verifying: false
    property int pinRequest: -1

    signal finished(bool ok)

    function show() {
        pinField.clear()
        error = ""
        verifying = false
        pinRequest = -1
        open()
        pinField.forceActiveFocus()
    }

    function submit() {
        if (verifying)
            return
        const pin = pinField.text
        if (pin.length < 4 || pin.length > 6) {
            error = L10n.lockPinFormatError
            return
        }
        error = ""
        verifying = true
        pinRequest = lock.checkPinFromUi(pin)
    }

    function cancel() {
        pinRequest = -1
        close()
        finished(false)
    }

    Connections {
        target: prompt.lock
        function onPinChecked(request, unlocked) {
            if (request !== prompt.pinRequest)
                return
            prompt.pinRequest = -1
            prompt.verifying = false
            if (unlocked) {
                prompt.close()
                prompt.finished(true)
                return
            }
            prompt.error = L10n.lockWrongPin
            pinField.clear()
            pinField.forceActiveFocus()
        }
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent.width - 48, 380)
    modal: true
    closePolicy: Popup.NoAutoClose
    title: L10n.lockEnterPin

    contentItem: ColumnLayout {
        spacing: 6

        HalvexTextField {
            id: pinField
            objectName: "pinPromptField"
            Layout.fillWidth: true
            label: L10n.lockEnterPin
            echoMode: TextInput.Password
            passwordCharacter: "•"
            maximumLength: 6
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
            enabled: !prompt.verifying
            onAccepted: prompt.submit()
        }
        Label {
            objectName: "pinPromptError"
            Layout.fillWidth: true
            Layout.preferredHeight: 18
            text: prompt.error
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: Theme.errorText
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "pinPromptCancel"
            text: L10n.cancel
            flat: true
            enabled: !prompt.verifying
            onClicked: prompt.cancel()
        }
        Button {
            id: nextButton
            objectName: "pinPromptNext"
            text: L10n.lockPinSetNext
            flat: true
            enabled: !prompt.verifying
            onClicked: prompt.submit()
            contentItem: Item {
                implicitWidth: Math.max(nextText.implicitWidth, 24)
                implicitHeight: Math.max(nextText.implicitHeight, 24)
                Text {
                    id: nextText
                    anchors.centerIn: parent
                    visible: !prompt.verifying
                    text: nextButton.text
                    font: nextButton.font
                    color: Theme.primaryText
                }
                BusyIndicator {
                    objectName: "pinPromptBusy"
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    visible: prompt.verifying
                    running: visible
                }
            }
        }
    }
}
