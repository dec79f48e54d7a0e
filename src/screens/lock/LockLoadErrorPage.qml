// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
// Qualified, so that its controls do not replace the style's own.
import QtQuick.Controls.Material as M
import QtQuick.Controls.impl
import QtQuick.Layouts
import Halvex

// Shown in place of everything behind the lock when the secure store would
// not tell whether a PIN is set: nothing signed-in can be shown, but the
// user can try again (after unlocking the keyring) or sign out.
Page {
    id: page
    objectName: "lockLoadErrorPage"

    background: Rectangle { color: Theme.windowBackground }

    AccountActionsController {
        id: actions
        objectName: "lockLoadActions"
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 16

        IconImage {
            Layout.alignment: Qt.AlignHCenter
            source: "image://icon/screens/lock/icons/lock.svg"
            sourceSize.width: 48
            sourceSize.height: 48
            color: Theme.error
        }
        Text {
            objectName: "lockLoadErrorText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: L10n.lockLoadFailed
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: 15
        }
        Button {
            objectName: "lockLoadRetry"
            Layout.alignment: Qt.AlignHCenter
            text: L10n.retry
            highlighted: true
            // Material labels a highlighted button in white.
            M.Material.accent: Theme.primaryFill
            enabled: !actions.signOutBusy
            Accessible.name: text
            // Lets the keyring be asked again (it is not while it is
            // known to be locked), then reads the lock anew.
            onClicked: App.keyring.retry()
        }
        Button {
            objectName: "lockLoadSignOut"
            Layout.alignment: Qt.AlignHCenter
            text: L10n.signOut
            flat: true
            enabled: !actions.signOutBusy
            Accessible.name: text
            onClicked: actions.signOut()
        }
    }
}
