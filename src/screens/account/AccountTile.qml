// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
// Qualified, so that its controls do not replace the style's own.
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Halvex

// One row of an account card: an icon (or a small progress indicator
// while `busy`), a title, an optional subtitle and whatever `trailing`
// holds. A disabled row is drawn faded and takes no taps. A screen reader
// reads the row as one control, named by the title and described by the
// subtitle; its labels and icons stay out of the tree.
ItemDelegate {
    id: tile

    property string iconName
    property string title
    property string subtitle
    property color tint: Theme.onSurface
    property color iconTint: Theme.onSurfaceVariant
    property bool busy: false
    property bool chevron: false
    default property alias trailing: trailingSlot.data

    // Its title names the row for a screen reader (the row draws its
    // own text, so the button's text is empty), its subtitle describes it.
    Accessible.name: title
    Accessible.description: subtitle

    Layout.fillWidth: true
    leftPadding: 16
    rightPadding: 12
    topPadding: 12
    bottomPadding: 12
    hoverEnabled: true

    contentItem: RowLayout {
        spacing: 14

        Item {
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 24
            implicitHeight: 24
            visible: tile.iconName.length > 0 || tile.busy
            HalvexIcon {
                anchors.centerIn: parent
                visible: !tile.busy
                folder: "screens/account/icons"
                iconName: tile.iconName
                color: tile.iconTint
                opacity: tile.enabled ? 1 : 0.38
            }
            BusyIndicator {
                objectName: tile.objectName + "Progress"
                Accessible.ignored: true
                anchors.centerIn: parent
                width: 24
                height: 24
                visible: tile.busy
                running: tile.busy
                M.Material.accent: tile.iconTint
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: tile.objectName + "Title"
                Accessible.ignored: true
                Layout.fillWidth: true
                text: tile.title
                wrapMode: Text.Wrap
                color: tile.tint
                opacity: tile.enabled ? 1 : 0.38
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: Font.Medium
            }
            Label {
                objectName: tile.objectName + "Subtitle"
                Accessible.ignored: true
                Layout.fillWidth: true
                visible: tile.subtitle.length > 0
                text: tile.subtitle
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
                opacity: tile.enabled ? 1 : 0.38
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
        }

        Row {
            id: trailingSlot
            Layout.alignment: Qt.AlignVCenter
            spacing: 8
            visible: children.length > 0
        }

        HalvexIcon {
            Layout.alignment: Qt.AlignVCenter
            visible: tile.chevron
            folder: "screens/account/icons"
            iconName: "chevron"
            size: 20
            color: Theme.onSurfaceVariant
            opacity: tile.enabled ? 1 : 0.38
            mirror: tile.mirrored
        }
    }
}
