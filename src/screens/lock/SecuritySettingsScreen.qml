// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Halvex

// The app lock's settings, pushed on a StackView (the main screen's screen
// stack): the lock itself, changing the PIN, biometric unlock and the
// lock policy, and, in a card of its own, verification before connecting.
// Every control follows the lock holder, so a switch the user moves shows
// the holder's state again at once; the holder notifies when it changes.
LoginSubpage {
    id: page
    objectName: "securitySettingsScreen"

    readonly property var lock: App.lock
    readonly property var policyLabels: [L10n.lockPolicyImmediate, L10n.lockPolicy1m, L10n.lockPolicy5m,
                                         L10n.lockPolicy15m, L10n.lockPolicyStartup]

    property int saveRequest: -1
    property string savedMessage: ""

    title: L10n.security
    maxContentWidth: 640

    // Pushes the PIN setup screen; a PIN it hands back is stored, then
    // `message` is shown.
    function choosePin(message) {
        const view = page.StackView.view
        if (!view)
            return null
        const setup = view.push(setupComponent)
        setup.pinChosen.connect(pin => {
            page.savedMessage = message
            page.saveRequest = page.lock.setPinFromUi(pin)
        })
        return setup
    }

    Connections {
        target: page.lock
        function onPinSaved(request, saved) {
            if (request !== page.saveRequest)
                return
            page.saveRequest = -1
            if (saved)
                snackbar.show(page.savedMessage)
        }
    }

    Component {
        id: setupComponent
        PinSetupScreen {}
    }

    // A title, a subtitle and a control at the end. The control (or the
    // row that holds the tile) bears the title and subtitle as its name and
    // description for a screen reader; the labels stay out of the tree.
    component Tile: RowLayout {
        id: tile
        property string title
        property string subtitle
        default property alias trailing: trailingSlot.data
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                Accessible.ignored: true
                text: tile.title
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: Font.Medium
                color: Theme.onSurface
            }
            Label {
                objectName: "tileSubtitle"
                Accessible.ignored: true
                Layout.fillWidth: true
                visible: text.length > 0
                text: tile.subtitle
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 13
                color: Theme.onSurfaceVariant
            }
        }
        Item {
            id: trailingSlot
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }

    // Whether the operating system can verify the user (null until known):
    // read when the tile appears, which also has the host look again, and
    // read again whenever the host's answer changes.
    component BiometricTile: Tile {
        id: bioTile
        property var available: null
        property alias switchName: bioSwitch.objectName
        property bool on: false
        signal switched(bool value)
        Component.onCompleted: {
            available = page.lock.biometricAvailable()
            page.lock.refreshBiometricAvailability()
        }

        Connections {
            target: page.lock
            function onBiometricAvailabilityChanged() {
                bioTile.available = page.lock.biometricAvailable()
            }
        }

        // A switch that is on can always be turned off: a verification that
        // went away must not leave every connect refused.
        HalvexSwitch {
            id: bioSwitch
            Accessible.name: bioTile.title
            Accessible.description: bioTile.subtitle
            checked: bioTile.on
            enabled: bioTile.available === true || bioTile.on
            onToggled: {
                const value = checked
                checked = Qt.binding(() => bioTile.on)
                bioTile.switched(value)
            }
        }
    }

    HalvexCard {
        objectName: "securityLockCard"
        Layout.fillWidth: true
        padding: 16

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 14

            Tile {
                Layout.fillWidth: true
                title: L10n.lockAppLock
                subtitle: L10n.lockAppLockDesc

                HalvexSwitch {
                    id: appLockSwitch
                    objectName: "appLockSwitch"
                    Accessible.name: L10n.lockAppLock
                    Accessible.description: L10n.lockAppLockDesc
                    checked: page.lock.pinSet
                    onToggled: {
                        const turnOn = checked
                        // The switch shows the lock's state, not the intent.
                        checked = Qt.binding(() => page.lock.pinSet)
                        if (turnOn)
                            page.choosePin(L10n.lockPinSetSuccess)
                        else
                            disableDialog.open()
                    }
                }
            }

            ItemDelegate {
                objectName: "changePinRow"
                Accessible.name: L10n.lockChangePin
                Accessible.description: L10n.lockChangePinDesc
                Layout.fillWidth: true
                visible: page.lock.pinSet
                padding: 0
                onClicked: page.choosePin(L10n.lockPinChanged)
                background: null
                contentItem: Tile {
                    title: L10n.lockChangePin
                    subtitle: L10n.lockChangePinDesc
                    IconImage {
                        source: "image://icon/screens/lock/icons/chevron.svg"
                        sourceSize.width: 20
                        sourceSize.height: 20
                        color: Theme.onSurfaceVariant
                    }
                }
            }

            BiometricTile {
                objectName: "biometricUnlockTile"
                Layout.fillWidth: true
                visible: page.lock.pinSet
                title: L10n.lockBiometric
                subtitle: available === false ? L10n.lockBiometricUnavailable : L10n.lockBiometricDesc
                switchName: "biometricUnlockSwitch"
                on: page.lock.biometricEnabled
                onSwitched: value => page.lock.biometricEnabled = value
            }

            ItemDelegate {
                objectName: "lockPolicyRow"
                Accessible.name: L10n.lockPolicy
                Accessible.description: page.policyLabels[page.lock.policy] || ""
                Layout.fillWidth: true
                visible: page.lock.pinSet
                padding: 0
                onClicked: policySheet.open()
                background: null
                contentItem: Tile {
                    title: L10n.lockPolicy
                    Label {
                        objectName: "lockPolicyValue"
                        Accessible.ignored: true
                        text: page.policyLabels[page.lock.policy] || ""
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        color: Theme.primaryText
                    }
                }
            }
        }
    }

    Label {
        objectName: "noRecoveryNote"
        Layout.fillWidth: true
        visible: page.lock.pinSet
        text: L10n.lockNoRecoveryWarning
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: 13
        color: Theme.onSurfaceVariant
    }

    HalvexCard {
        objectName: "securityConnectCard"
        Layout.fillWidth: true
        padding: 16

        BiometricTile {
            objectName: "biometricConnectTile"
            anchors.left: parent.left
            anchors.right: parent.right
            title: L10n.biometricConnectTitle
            subtitle: available === false ? L10n.lockBiometricUnavailable : L10n.biometricConnectDesc
            switchName: "biometricConnectSwitch"
            on: page.lock.requireBiometricOnConnect
            onSwitched: value => page.lock.requireBiometricOnConnect = value
        }
    }

    HalvexBottomSheet {
        id: policySheet
        objectName: "lockPolicySheet"
        title: L10n.lockPolicy
        origin: page

        Repeater {
            model: page.policyLabels
            delegate: RadioDelegate {
                required property int index
                required property string modelData
                objectName: "lockPolicyOption-" + index
                Layout.fillWidth: true
                text: modelData
                font.family: Theme.fontFamily
                checked: page.lock.policy === index
                onClicked: {
                    page.lock.policy = index
                    // A click checks the option itself; the holder decides.
                    checked = Qt.binding(() => page.lock.policy === index)
                    policySheet.close()
                }
            }
        }
    }

    Dialog {
        id: disableDialog
        objectName: "disableLockDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        modal: true
        title: L10n.lockDisableTitle
        contentItem: Label {
            text: L10n.lockDisableBody
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "disableLockCancel"
                text: L10n.cancel
                flat: true
                onClicked: disableDialog.close()
            }
            Button {
                objectName: "disableLockConfirm"
                text: L10n.lockDisableConfirm
                flat: true
                onClicked: {
                    disableDialog.close()
                    page.lock.resetFromUi()
                }
            }
        }
    }

    HalvexSnackbar {
        id: snackbar
        objectName: "securitySnackbar"
        timeout: 2000
    }
}
