// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The tunnel's DNS resolver and IPv6 switch, as on the settings page.
Flickable {
    id: view
    objectName: "networkView"

    contentWidth: width
    contentHeight: column.implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    ColumnLayout {
        id: column
        width: view.width
        spacing: 12

        Label {
            objectName: "networkIntro"
            Layout.fillWidth: true
            text: L10n.pick("DNS-резолвер и IPv6 для туннеля.", "Tunnel DNS resolver and IPv6.")
            color: Theme.onSurfaceVariant
            font.family: Theme.fontFamily
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }

        NetworkSettingsSection {
            Layout.fillWidth: true
        }
    }
}
