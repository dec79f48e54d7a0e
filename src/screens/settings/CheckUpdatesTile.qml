// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import Halvex

// Checks for a newer client on demand; once one is known, a tap opens its
// download page instead. The banner's "Later" does not hide it here.
SettingsTile {
    id: tile
    objectName: "checkUpdatesRow"

    readonly property var updater: App.update
    readonly property var info: updater.info
    readonly property int checkState: updater.state
    readonly property string availableText: info ? L10n.updateAvailableTitle("v" + info.version) : ""

    iconName: "update"
    title: L10n.updateCheckTitle
    subtitle: checkState === UpdateCheckState.Checking ? ""
              : checkState === UpdateCheckState.UpToDate ? L10n.updateUpToDate
              : checkState === UpdateCheckState.Error ? L10n.updateCheckFailed
              : availableText
    onClicked: {
        if (info)
            updater.openDownloadPage(App.account.webOrigin, L10n.languageCode)
        else
            updater.checkNowFromUi()
    }

    BusyIndicator {
        objectName: "checkUpdatesProgress"
        Accessible.ignored: true
        visible: tile.checkState === UpdateCheckState.Checking
        running: visible
        implicitWidth: 24
        implicitHeight: 24
        padding: 0
    }
    SettingsIcon {
        objectName: "checkUpdatesDownload"
        visible: !!tile.info && (tile.checkState === UpdateCheckState.Idle
                                 || tile.checkState === UpdateCheckState.Available)
        iconName: "download"
        color: Theme.primary
    }
}
