// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The DNS upstream: one of the presets, or an address typed in.
HalvexBottomSheet {
    id: sheet
    objectName: "dnsPicker"

    readonly property var tunnel: App.tunnel
    // The upstream as it was when the sheet opened.
    property string shownUpstream
    readonly property var presetTexts: ({
        "cloudflare": L10n.dnsCloudflare,
        "google": L10n.dnsGoogle,
        "quad9": L10n.dnsQuad9,
        "adguard": L10n.dnsAdguard
    })
    readonly property var presetIcons: ({
        "cloudflare": "cloud",
        "google": "search",
        "quad9": "security",
        "adguard": "block"
    })

    title: L10n.dns
    onAboutToShow: {
        shownUpstream = tunnel.dnsUpstream
        customField.text = ""
    }

    function choose(address) {
        tunnel.setDnsUpstreamFromUi(address)
        close()
    }
    function submitCustom() {
        const upstream = DnsPresets.customUpstream(customField.text)
        if (upstream.length > 0)
            tunnel.setDnsUpstreamFromUi(upstream)
        close()
    }

    Repeater {
        model: DnsPresets.presets
        SettingsChoice {
            required property string presetId
            required property string address
            objectName: "dnsPreset_" + presetId
            text: sheet.presetTexts[presetId]
            iconName: sheet.presetIcons[presetId]
            selected: sheet.shownUpstream === address
            onClicked: sheet.choose(address)
        }
    }
    HalvexDivider {
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 4
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 12
        Layout.bottomMargin: 8
        spacing: 12
        SettingsIcon { iconName: "edit" }
        HalvexTextField {
            id: customField
            objectName: "dnsCustomField"
            Layout.fillWidth: true
            label: L10n.dnsCustom
            placeholderText: activeFocus ? L10n.dnsCustomHint : ""
            inputMethodHints: Qt.ImhPreferNumbers
            onAccepted: sheet.submitCustom()
        }
        ToolButton {
            objectName: "dnsCustomSubmit"
            Accessible.name: L10n.dnsCustomApply
            contentItem: SettingsIcon { iconName: "check"; color: Theme.primary }
            onClicked: sheet.submitCustom()
        }
    }
}
