// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// Sync now, Lock now (only with a PIN) and Sign out, the last after a
// confirmation: tunnel down (at most six seconds), the account's tunnel
// configurations forgotten, then the session ended.
HalvexCard {
    id: card
    objectName: "accountActionsCard"

    property var account: App.account
    readonly property var lock: App.lock

    signal message(string text, int timeout)

    AccountActionsController {
        id: actions
        objectName: "accountActions"
        onSyncFinished: ok => card.message(ok ? L10n.syncedJustNow : L10n.syncFailed, ok ? 2000 : 3000)
    }

    ColumnLayout {
        width: parent.width
        spacing: 0

        AccountTile {
            objectName: "accountSync"
            iconName: "refresh"
            title: actions.syncBusy ? L10n.syncing : L10n.syncNow
            busy: actions.syncBusy
            enabled: !actions.syncBusy
            onClicked: actions.sync()
        }

        HalvexDivider {
            Layout.fillWidth: true
            visible: lockRow.visible
        }

        AccountTile {
            id: lockRow
            objectName: "accountLockNow"
            visible: card.lock !== null && card.lock.loaded && card.lock.pinSet
            iconName: "lock"
            title: L10n.lockNow
            subtitle: L10n.lockNowDesc
            onClicked: card.lock.lockNow()
        }

        HalvexDivider { Layout.fillWidth: true }

        AccountTile {
            objectName: "accountSignOut"
            iconName: "logout"
            title: L10n.signOut
            tint: Theme.errorText
            iconTint: Theme.error
            busy: actions.signOutBusy
            enabled: !actions.signOutBusy
            onClicked: signOutDialog.open()
        }
    }

    Dialog {
        id: signOutDialog
        objectName: "signOutDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        modal: true
        title: L10n.signOutConfirmTitle
        contentItem: Label {
            text: L10n.signOutConfirmBody
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "signOutCancel"
                text: L10n.cancel
                flat: true
                onClicked: signOutDialog.close()
            }
            Button {
                objectName: "signOutConfirm"
                text: L10n.signOut
                flat: true
                onClicked: {
                    signOutDialog.close()
                    actions.signOut()
                }
            }
        }
    }
}
