// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// Over every page while the preferences cannot be written: what the user
// changes holds for this run only, and nothing else would say so. It goes
// once a write succeeds again.
Rectangle {
    id: banner
    objectName: "settingsSaveBanner"

    readonly property string failure: App.preferencesWrite.failure

    visible: failure.length > 0
    implicitHeight: visible ? row.implicitHeight + 20 : 0
    radius: 12
    color: Theme.surface
    border.color: Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.6)

    // Under it a page of its own colour; the tint lies over an opaque base.
    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.12)
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10
        HalvexIcon { iconName: "warning"; color: Theme.errorText }
        Label {
            objectName: "settingsSaveText"
            Layout.fillWidth: true
            text: L10n.settingsSaveFailed(banner.failure)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
        }
    }
}
