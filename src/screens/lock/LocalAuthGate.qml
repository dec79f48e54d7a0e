// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import Halvex

// The check a screen runs before a sensitive action (approving a sign-in
// on another device). Place one in the screen and call `run(reason)`;
// `finished(allowed)` follows once, true when the action may go on:
// - without a PIN the user is warned and may continue anyway;
// - with biometric unlock on, the operating system verifies first
//   (showing reason), and a success is enough;
// - otherwise, or when that verification failed, the PIN is asked for.
// When the screen (and so this gate) goes away meanwhile, nothing follows.
Item {
    id: gate
    objectName: "localAuthGate"

    readonly property var lock: App.lock
    property bool running: false
    property int biometricRequest: -1
    property bool continueChosen: false

    signal finished(bool allowed)

    function run(reason) {
        if (running)
            return
        running = true
        if (!lock.pinSet) {
            continueChosen = false
            noLockDialog.open()
        } else if (lock.biometricEnabled) {
            biometricRequest = lock.unlockWithBiometricFromUi(reason)
        } else {
            pinPrompt.show()
        }
    }

    function finish(allowed) {
        running = false
        finished(allowed)
    }

    Connections {
        target: gate.lock
        function onBiometricUnlockFinished(request, unlocked) {
            if (request !== gate.biometricRequest)
                return
            gate.biometricRequest = -1
            if (unlocked)
                gate.finish(true)
            else
                pinPrompt.show()
        }
    }

    PinPromptDialog {
        id: pinPrompt
        onFinished: ok => gate.finish(ok)
    }

    Dialog {
        id: noLockDialog
        objectName: "localAuthNoLockDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        modal: true
        title: L10n.localAuthNoLockTitle
        contentItem: Label {
            text: L10n.localAuthNoLockBody
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "localAuthCancel"
                text: L10n.cancel
                flat: true
                onClicked: noLockDialog.close()
            }
            Button {
                objectName: "localAuthContinue"
                text: L10n.localAuthContinue
                flat: true
                onClicked: {
                    gate.continueChosen = true
                    noLockDialog.close()
                }
            }
        }
        // Any way of closing it other than "Continue anyway" is a no.
        onClosed: gate.finish(gate.continueChosen)
    }
}
