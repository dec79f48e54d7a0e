// SPDX-License-Identifier: MIT
import QtQuick
import Halvex

// The browser whose TLS greeting the tunnel imitates; empty leaves the
// choice to the server's pool.
HalvexBottomSheet {
    id: sheet
    objectName: "fingerprintPicker"

    readonly property var tunnel: App.tunnel

    title: L10n.fingerprintOverrideTitle

    Repeater {
        model: ["", "chrome_auto", "chrome_120", "chrome_115", "chrome_102", "firefox_auto", "firefox_120",
                "firefox_105", "safari_auto", "safari_16", "ios_auto", "ios_14", "edge_auto", "edge_106"]
        SettingsChoice {
            required property string modelData
            objectName: "fingerprintChoice_" + (modelData.length > 0 ? modelData : "auto")
            text: modelData.length > 0 ? modelData : L10n.fingerprintOverrideAuto
            selected: sheet.tunnel.tlsFingerprintOverride === modelData
            onClicked: {
                sheet.tunnel.setTlsFingerprintOverride(modelData)
                sheet.close()
            }
        }
    }
}
