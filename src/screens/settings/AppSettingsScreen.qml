// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The settings section of the main screen: one scrolling page of grouped
// tunnel and application settings, with the entries to other screens.
SectionPage {
    id: screen
    objectName: "appSettingsScreen"
    // A screen reader names the page it enters by its section.
    Accessible.name: L10n.tabSettings


    readonly property var tunnel: App.tunnel
    readonly property var lock: App.lock
    readonly property var themeNames: [L10n.themeAuto, L10n.themeLight, L10n.themeDark]

    function open(screenUrlOrComponent) {
        if (navigator)
            navigator.openScreen(screenUrlOrComponent, { navigator: navigator })
    }

    background: Rectangle { color: Theme.windowBackground }

    Flickable {
        id: flick
        objectName: "settingsFlick"
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.implicitHeight + 16 + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: page
            x: 16
            y: 16
            width: flick.width - 32
            spacing: 0

            Label {
                objectName: "settingsTitle"
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: L10n.settings
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 26
                font.bold: true
            }

            SettingsGroup {
                heading: L10n.connection
                SettingsTile {
                    objectName: "vpnModeRow"
                    iconName: "shield"
                    title: L10n.vpnMode
                    subtitle: L10n.vpnModeDesc
                    helpBody: L10n.helpVpnModeBody
                    helpWhen: L10n.helpVpnModeWhen
                    hasSwitch: true
                    switchChecked: screen.tunnel.desktopVpnEnabled
                    onSwitched: on => screen.tunnel.desktopVpnEnabled = on
                }
                HalvexDivider { Layout.fillWidth: true }
                SettingsTile {
                    objectName: "autoConnectRow"
                    iconName: "bolt"
                    title: L10n.autoConnect
                    subtitle: L10n.autoConnectDesc
                    helpBody: L10n.helpAutoConnectBody
                    helpWhen: L10n.helpAutoConnectWhen
                    hasSwitch: true
                    switchChecked: screen.tunnel.autoConnect
                    onSwitched: on => screen.tunnel.setAutoConnect(on)
                }
                HalvexDivider { Layout.fillWidth: true }
                SettingsTile {
                    objectName: "autostartRow"
                    iconName: "power"
                    title: L10n.autostart
                    subtitle: L10n.autostartDesc
                    helpBody: L10n.helpAutostartBody
                    helpWhen: L10n.helpAutostartWhen
                    hasSwitch: true
                    switchChecked: screen.tunnel.autostart
                    onSwitched: on => screen.tunnel.setAutostartFromUi(on)
                }
                HalvexDivider { Layout.fillWidth: true }
                SettingsTile {
                    objectName: "closeToTrayRow"
                    iconName: "shield"
                    title: L10n.settingsCloseToTray
                    hasSwitch: true
                    switchChecked: App.desktop.closeToTray
                    onSwitched: on => App.desktop.closeToTray = on
                }
                HalvexDivider { Layout.fillWidth: true }
                SettingsTile {
                    objectName: "notificationsRow"
                    iconName: "info"
                    title: L10n.settingsNotifications
                    hasSwitch: true
                    switchChecked: App.desktop.notificationsEnabled
                    onSwitched: on => App.desktop.notificationsEnabled = on
                }
                HalvexDivider { Layout.fillWidth: true; visible: App.desktop.notificationsEnabled }
                SettingsTile {
                    objectName: "notifyOnDisconnectRow"
                    visible: App.desktop.notificationsEnabled
                    iconName: "power"
                    title: L10n.settingsNotifyOnDisconnect
                    hasSwitch: true
                    switchChecked: App.desktop.notifyOnUserDisconnect
                    onSwitched: on => App.desktop.notifyOnUserDisconnect = on
                }
            }

            SettingsGroup {
                heading: L10n.security
                SettingsTile {
                    objectName: "killSwitchRow"
                    iconName: "security"
                    title: L10n.killSwitch
                    subtitle: L10n.killSwitchDesc
                    helpBody: L10n.helpKillSwitchBody
                    helpWhen: L10n.helpKillSwitchWhen
                    hasSwitch: true
                    switchChecked: screen.tunnel.killSwitch
                    onSwitched: on => screen.tunnel.setKillSwitchFromUi(on)
                }
                HalvexDivider { Layout.fillWidth: true }
                SettingsTile {
                    objectName: "systemKillSwitchRow"
                    iconName: "block"
                    title: L10n.systemKillSwitch
                    subtitle: L10n.systemKillSwitchDesc
                    helpBody: L10n.helpSystemKillSwitchBody
                    helpWhen: L10n.helpSystemKillSwitchWhen
                    hasSwitch: true
                    switchChecked: screen.tunnel.systemKillSwitch
                    onSwitched: on => screen.tunnel.setSystemKillSwitch(on)
                }
                HalvexDivider { Layout.fillWidth: true }
                SettingsTile {
                    objectName: "appLockRow"
                    iconName: "lock"
                    title: L10n.lockAppLock
                    subtitle: screen.lock && screen.lock.pinSet ? L10n.lockAppLockOn : L10n.lockAppLockDesc
                    helpBody: L10n.helpAppLockBody
                    helpWhen: L10n.helpAppLockWhen
                    chevron: true
                    onClicked: {
                        if (screen.navigator)
                            screen.navigator.openScreen("qrc:/Halvex/SecuritySettingsScreen.qml", {})
                    }
                }
            }

            SettingsHeading { text: L10n.network }
            NetworkSettingsSection {
                objectName: "networkSettingsSection"
                Layout.fillWidth: true
            }

            SettingsGroup {
                heading: L10n.appearance
                SettingsTile {
                    objectName: "themeRow"
                    iconName: "theme-auto"
                    title: L10n.theme
                    value: screen.themeNames[ThemeProvider.mode] || ""
                    chevron: true
                    onClicked: themePicker.open()
                }
                HalvexDivider { Layout.fillWidth: true }
                SettingsTile {
                    objectName: "languageRow"
                    iconName: "language"
                    title: L10n.language
                    value: App.locale.currentDisplayName
                    chevron: true
                    onClicked: languagePicker.open()
                }
            }

            SettingsGroup {
                heading: L10n.advanced
                SettingsTile {
                    objectName: "fingerprintRow"
                    iconName: "fingerprint"
                    title: L10n.fingerprintOverride
                    subtitle: screen.tunnel.tlsFingerprintOverride.length > 0 ? screen.tunnel.tlsFingerprintOverride
                                                                              : L10n.fingerprintOverrideAuto
                    helpBody: L10n.helpTlsFingerprintBody
                    helpWhen: L10n.helpTlsFingerprintWhen
                    chevron: true
                    onClicked: fingerprintPicker.open()
                }
            }

            SettingsGroup {
                heading: L10n.diagnostics
                SettingsTile {
                    objectName: "speedTestRow"
                    iconName: "speed"
                    title: L10n.speedTest
                    subtitle: L10n.speedTestDesc
                    chevron: true
                    onClicked: screen.open("qrc:/Halvex/SpeedTestScreen.qml")
                }
            }

            SettingsGroup {
                heading: L10n.about
                SettingsTile {
                    objectName: "versionRow"
                    iconName: "info"
                    title: L10n.version
                    value: AboutInfo.version
                    // Shows a value; nothing to open.
                    hoverEnabled: false
                }
                HalvexDivider { Layout.fillWidth: true }
                CheckUpdatesTile {}
                HalvexDivider { Layout.fillWidth: true }
                SettingsTile {
                    objectName: "logsRow"
                    iconName: "logs"
                    title: L10n.logs
                    subtitle: L10n.logsDesc
                    chevron: true
                    onClicked: screen.open("qrc:/Halvex/LogScreen.qml")
                }
                HalvexDivider { Layout.fillWidth: true }
                SettingsTile {
                    objectName: "licensesRow"
                    iconName: "licenses"
                    title: L10n.licenses
                    chevron: true
                    onClicked: screen.open("qrc:/Halvex/LicensesScreen.qml")
                }
            }
        }
    }

    PopupOnDemand {
        id: themePicker
        parentItem: screen
        popup: Component { ThemePickerSheet { origin: screen } }
    }
    PopupOnDemand {
        id: languagePicker
        parentItem: screen
        popup: Component { LanguagePickerSheet { origin: screen } }
    }
    PopupOnDemand {
        id: fingerprintPicker
        parentItem: screen
        popup: Component { FingerprintPickerSheet { origin: screen } }
    }
}
