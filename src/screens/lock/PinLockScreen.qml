// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Halvex

// The screen shown while the app lock is engaged. Digits go into a buffer
// of at most six; from the fourth on every digit checks the PIN, so a
// shorter PIN unlocks as soon as it is complete and a wrong one is only
// told at six digits. Unlocking makes the lock holder notify and the gate
// replaces this screen; there is no way back from it.
Page {
    id: screen
    objectName: "pinLockScreen"

    readonly property var lock: App.lock
    readonly property int maxDigits: 6
    readonly property int minDigits: 4

    property string entered: ""
    property bool shaking: false
    property bool verifying: false
    property string error: ""
    property bool biometricTried: false
    property bool resetting: false

    // Outcomes of requests other than the latest (or of a screen that has
    // gone) are never looked at.
    property int pinRequest: -1

    function typeDigit(value) {
        if (verifying)
            return
        if (entered.length < maxDigits) {
            entered += String(value)
            error = ""
        }
        if (entered.length >= minDigits)
            submit()
    }

    function removeDigit() {
        if (verifying || entered.length === 0)
            return
        entered = entered.slice(0, -1)
        error = ""
    }

    function submit() {
        verifying = true
        pinRequest = lock.checkPinFromUi(entered)
    }

    function pinChecked(unlocked) {
        verifying = false
        if (unlocked) {
            entered = ""
            return
        }
        // Shorter entries fail silently: the user may still be typing.
        if (entered.length < maxDigits)
            return
        shaking = true
        error = L10n.lockWrongPin
        entered = ""
        shakeTimer.restart()
    }

    function tryBiometric() {
        lock.unlockWithBiometricFromUi(L10n.lockUnlockReason)
    }

    function tryBiometricOnce() {
        if (biometricTried || !lock.biometricEnabled)
            return
        biometricTried = true
        tryBiometric()
    }

    Component.onCompleted: Qt.callLater(screen.tryBiometricOnce)

    Connections {
        target: screen.lock
        function onPinChecked(request, unlocked) {
            if (request !== screen.pinRequest)
                return
            screen.pinRequest = -1
            screen.pinChecked(unlocked)
        }
    }

    Timer {
        id: shakeTimer
        interval: 350
        onTriggered: screen.shaking = false
    }

    // Typing on the physical keyboard works like the keypad.
    focus: true
    Keys.onPressed: event => {
        if (event.key >= Qt.Key_0 && event.key <= Qt.Key_9) {
            screen.typeDigit(event.key - Qt.Key_0)
            event.accepted = true
        } else if (event.key === Qt.Key_Backspace) {
            screen.removeDigit()
            event.accepted = true
        }
    }

    background: Rectangle { color: Theme.windowBackground }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16

        IconImage {
            Layout.alignment: Qt.AlignHCenter
            source: "image://icon/screens/lock/icons/lock.svg"
            sourceSize.width: 48
            sourceSize.height: 48
            color: Theme.primary
        }

        Label {
            objectName: "pinLockTitle"
            Layout.alignment: Qt.AlignHCenter
            text: L10n.lockEnterPin
            font.family: Theme.fontFamily
            font.pixelSize: 22
            font.weight: Font.DemiBold
            color: Theme.onSurface
        }

        Row {
            id: dotRow
            objectName: "pinDotRow"
            Layout.alignment: Qt.AlignHCenter
            spacing: 14
            readonly property real shakeOffset: shift.x
            // The dots fill from the left whatever the language's direction.
            LayoutMirroring.enabled: false

            transform: Translate {
                id: shift
                x: screen.shaking ? 8 : 0
                Behavior on x { NumberAnimation { duration: 100 } }
            }

            Repeater {
                model: screen.maxDigits
                delegate: Rectangle {
                    required property int index
                    readonly property bool filled: index < screen.entered.length
                    objectName: "pinDot"
                    width: 14
                    height: 14
                    radius: 7
                    color: filled ? Theme.primary : "transparent"
                    border.width: 2
                    border.color: filled ? Theme.primary : Theme.outline
                }
            }
        }

        // Its height is kept while empty so nothing below moves.
        Label {
            objectName: "pinLockError"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: 20
            text: screen.error
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.errorText
        }

        Keypad {
            objectName: "pinKeypad"
            Layout.alignment: Qt.AlignHCenter
            biometricOffered: screen.lock.biometricEnabled
            onDigit: value => screen.typeDigit(value)
            onBackspace: screen.removeDigit()
            onBiometric: screen.tryBiometric()
        }

        HalvexTextButton {
            objectName: "forgotPinButton"
            Layout.alignment: Qt.AlignHCenter
            text: L10n.lockForgotPin
            onClicked: forgotDialog.open()
        }
    }

    Dialog {
        id: forgotDialog
        objectName: "forgotPinDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        modal: true
        title: L10n.lockForgotPinTitle
        contentItem: Label {
            text: L10n.lockForgotPinBody
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "forgotPinCancel"
                text: L10n.cancel
                flat: true
                onClicked: forgotDialog.close()
            }
            Button {
                objectName: "forgotPinConfirm"
                text: L10n.lockForgotPinConfirm
                flat: true
                enabled: !screen.resetting
                onClicked: {
                    forgotDialog.close()
                    screen.resetting = true
                    App.signOutAndResetLockFromUi()
                }
            }
        }
    }
}
