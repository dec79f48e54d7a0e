// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// A newer client version, until the user hides it with "Later". A tap
// opens the download page. A screen reader reads the strip as one button,
// named by its title.
AbstractButton {
    id: banner
    objectName: "updateBanner"
    Accessible.name: title.text
    Accessible.description: subtitle.text

    readonly property var update: App.update
    readonly property var info: update.bannerInfo

    visible: !!info
    implicitHeight: visible ? row.implicitHeight + 20 : 0
    onClicked: update.openDownloadPage(App.account.webOrigin, L10n.languageCode)

    background: Rectangle {
        radius: 12
        color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12)
    }
    contentItem: RowLayout {
        id: row
        spacing: 12
        HalvexIcon { Layout.leftMargin: 12; iconName: "update"; color: Theme.primary }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                id: title
                objectName: "updateBannerTitle"
                Accessible.ignored: true
                Layout.fillWidth: true
                text: banner.info ? L10n.updateAvailableTitle("v" + banner.info.version) : ""
                font.bold: true
                wrapMode: Text.Wrap
            }
            Label {
                id: subtitle
                Layout.fillWidth: true
                Accessible.ignored: true
                text: L10n.updateBannerSubtitle
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
            }
        }
        ToolButton {
            objectName: "updateLater"
            ToolTip.text: L10n.updateLater
            Accessible.name: L10n.updateLater
            ToolTip.visible: hovered
            icon.source: "image://icon/screens/main/icons/close.svg"
            onClicked: banner.update.snooze()
        }
    }
}
