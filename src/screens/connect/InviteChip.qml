// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The referral entry under the power button while signed in.
AbstractButton {
    id: chip
    objectName: "inviteChip"
    Accessible.name: L10n.referralTitle

    readonly property color green: "#00C853"

    implicitWidth: Math.min(340, row.implicitWidth + 28)
    implicitHeight: 40

    background: Rectangle {
        radius: 20
        color: Qt.rgba(0, 0.784, 0.325, 0.1)
        border.color: chip.green
    }
    contentItem: RowLayout {
        id: row
        spacing: 8
        HalvexIcon { Layout.leftMargin: 14; iconName: "gift"; size: 20; color: chip.green }
        Label {
            Layout.fillWidth: true
            Accessible.ignored: true
            text: L10n.referralTitle
            color: Theme.primaryText
            elide: Text.ElideRight
        }
        HalvexIcon { Layout.rightMargin: 14; iconName: "qr"; size: 18; color: chip.green }
    }
}
