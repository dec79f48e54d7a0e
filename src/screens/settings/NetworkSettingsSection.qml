// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import Halvex

// The DNS upstream and IPv6 rows in one card; the settings page and the
// routes screen's network view both show it.
HalvexCard {
    id: section

    readonly property var tunnel: App.tunnel
    // IPv6 can only change while no tunnel is up or coming up.
    readonly property bool tunnelBusy: tunnel.state === TunnelState.Connected
                                       || tunnel.state === TunnelState.Connecting

    ColumnLayout {
        width: parent.width
        spacing: 0

        SettingsTile {
            objectName: "dnsRow"
            iconName: "dns"
            title: L10n.dns
            subtitle: L10n.dnsDesc
            helpBody: L10n.helpDnsBody
            helpWhen: L10n.helpDnsWhen
            value: DnsPresets.displayName(section.tunnel.dnsUpstream)
            chevron: true
            onClicked: dnsPicker.open()
        }
        HalvexDivider { Layout.fillWidth: true }
        SettingsTile {
            objectName: "ipv6Row"
            iconName: "ipv6"
            title: L10n.disableIPv6
            subtitle: section.tunnelBusy ? L10n.disableIPv6LockedHint : L10n.disableIPv6Desc
            helpBody: L10n.helpDisableIpv6Body
            helpWhen: L10n.helpDisableIpv6When
            hasSwitch: true
            switchChecked: section.tunnel.disableIpv6
            switchEnabled: !section.tunnelBusy
            onSwitched: on => section.tunnel.setDisableIPv6(on)
        }
    }

    DnsPickerSheet { id: dnsPicker; origin: section }
}
