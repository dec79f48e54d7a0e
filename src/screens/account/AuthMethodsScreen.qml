// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
// Qualified, so that its controls do not replace the style's own.
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Halvex

// Attaches and detaches the account's sign-in methods (passphrase, e-mail
// with password) and shows whether Google is linked. One operation runs
// at a time; while it does, every attach and remove button is inert. The
// account holder pulls the profile after each success, so the rows follow.
LoginSubpage {
    id: page
    objectName: "authMethodsScreen"

    readonly property var me: App.account.me
    readonly property bool hasProfile: me !== undefined && me !== null
    readonly property bool hasPassphrase: hasProfile && me.hasPassphrase
    readonly property bool hasPassword: hasProfile && me.hasPassword
    readonly property bool googleLinked: hasProfile && me.oauthProvider === "google"

    title: L10n.signInMethods
    maxContentWidth: 640

    AuthMethodsController {
        id: methods
        onPassphraseAttached: passphrase => {
            disclosure.passphrase = passphrase
            disclosure.open()
        }
        onPassphraseDetached: snackbar.show(L10n.passphraseDetached)
        onEmailAttached: snackbar.show(L10n.emailAttached)
        onEmailDetached: snackbar.show(L10n.emailDetached)
        onFailed: message => snackbar.show(message)
    }

    Label {
        Layout.fillWidth: true
        text: L10n.signInMethodsIntro
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }

    HalvexCard {
        Layout.fillWidth: true
        ColumnLayout {
            width: parent.width
            spacing: 0

            MethodTile {
                objectName: "methodPassphrase"
                iconName: "key"
                title: L10n.passphraseLabel
                attached: page.hasPassphrase
                onAttach: methods.attachPassphrase()
                onDetach: confirm.ask(L10n.passphraseDetachTitle,
                                      L10n.passphraseDetachBody,
                                      () => methods.detachPassphrase())
            }
            HalvexDivider { Layout.fillWidth: true }
            MethodTile {
                objectName: "methodEmail"
                iconName: "email"
                title: L10n.signInMethodEmailPassword
                subtitle: page.hasPassword && page.me.email.length > 0 ? page.me.email : ""
                attached: page.hasPassword
                onAttach: emailDialog.openEmpty()
                onDetach: confirm.ask(L10n.emailDetachTitle,
                                      L10n.emailDetachBody,
                                      () => methods.detachEmail())
            }
            HalvexDivider { Layout.fillWidth: true }
            AccountTile {
                objectName: "methodGoogle"
                title: "Google"
                subtitle: page.googleLinked ? L10n.signInMethodGoogleLinked : L10n.signInMethodGoogleHint
                HalvexIcon {
                    objectName: "methodGoogleCheck"
                    visible: page.googleLinked
                    folder: "screens/account/icons"
                    iconName: "check"
                    color: Theme.primary
                }
            }
        }
    }

    // A screen reader hears which method a button removes or attaches.
    component MethodTile: AccountTile {
        id: tile
        property bool attached: false
        signal attach()
        signal detach()

        HalvexTextButton {
            objectName: tile.objectName + "Remove"
            visible: tile.attached
            text: L10n.signInMethodRemove
            Accessible.name: L10n.removeNamedMethod(tile.title)
            onClicked: if (!methods.busy) tile.detach()
        }
        Button {
            objectName: tile.objectName + "Attach"
            visible: !tile.attached
            text: L10n.signInMethodAttach
            Accessible.name: L10n.attachNamedMethod(tile.title)
            flat: false
            highlighted: false
            M.Material.elevation: 0
            M.Material.background: Theme.secondaryContainer
            M.Material.foreground: Theme.onSecondaryContainerText
            onClicked: if (!methods.busy) tile.attach()
        }
    }

    // A yes-or-no question; `ask` runs its action after the remove button.
    Dialog {
        id: confirm
        objectName: "methodConfirmDialog"
        property var action: null
        function ask(title, body, action) {
            confirm.title = title
            confirmBody.text = body
            confirm.action = action
            confirm.open()
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        modal: true
        contentItem: Label {
            id: confirmBody
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "methodConfirmCancel"
                text: L10n.cancel
                flat: true
                onClicked: confirm.close()
            }
            Button {
                objectName: "methodConfirmYes"
                text: L10n.signInMethodRemove
                flat: true
                onClicked: {
                    const action = confirm.action
                    confirm.action = null
                    confirm.close()
                    if (action)
                        action()
                }
            }
        }
    }

    AttachEmailDialog {
        id: emailDialog
        onEmailChosen: (email, password) => methods.attachEmail(email, password)
    }

    // The new passphrase, shown this once.
    Dialog {
        id: disclosure
        objectName: "passphraseDisclosure"
        property string passphrase
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 460)
        modal: true
        closePolicy: Popup.NoAutoClose
        title: L10n.passphraseSaveTitle
        onClosed: passphrase = ""
        contentItem: ColumnLayout {
            spacing: 12
            Label {
                Layout.fillWidth: true
                text: L10n.passphraseShownOnce
                wrapMode: Text.Wrap
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: phraseText.implicitHeight + 24
                radius: 8
                color: Theme.fieldFill
                TextEdit {
                    id: phraseText
                    objectName: "passphraseDisclosureText"
                    x: 12
                    y: 12
                    width: parent.width - 24
                    text: disclosure.passphrase
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: Theme.onSurface
                    font.family: "monospace"
                    font.pixelSize: 16
                }
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "passphraseDisclosureCopy"
                text: L10n.copy
                flat: true
                onClicked: {
                    if (Clipboard.setText(disclosure.passphrase))
                        snackbar.show(L10n.copied)
                }
            }
            Button {
                objectName: "passphraseDisclosureDone"
                text: L10n.passphraseSavedConfirm
                flat: true
                onClicked: disclosure.close()
            }
        }
    }

    HalvexSnackbar {
        id: snackbar
        objectName: "authMethodsSnackbar"
    }
}
