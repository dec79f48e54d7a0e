// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Halvex

// Over every page when the system keyring cannot keep the sign-in: missing
// (the sign-in lasts for this run only) or locked (what it keeps could not
// be read; nothing asks it again until Retry, so a cancelled unlock prompt
// does not return by itself). Either way the user can go on without it.
Rectangle {
    id: banner
    objectName: "keyringBanner"

    readonly property int keyringState: App.keyring.state
    readonly property bool locked: keyringState === KeyringStatus.Locked

    visible: !App.keyring.dismissed && (locked || keyringState === KeyringStatus.Missing)
    implicitHeight: visible ? column.implicitHeight + 20 : 0
    radius: 12
    color: Theme.surface
    border.color: Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.6)

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.12)
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            HalvexIcon { iconName: "warning"; color: Theme.errorText }
            Label {
                objectName: "keyringText"
                Layout.fillWidth: true
                text: banner.locked ? L10n.keyringLocked : L10n.keyringMissing
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Accessible.role: Accessible.AlertMessage
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "keyringContinue"
                text: L10n.keyringContinue
                flat: true
                Accessible.name: text
                onClicked: App.keyring.dismiss()
            }
            Button {
                objectName: "keyringRetry"
                visible: banner.locked
                text: L10n.retry
                highlighted: true
                // Material labels a highlighted button in white.
                M.Material.accent: Theme.primaryFill
                Accessible.name: text
                onClicked: App.keyring.retry()
            }
        }
    }
}
