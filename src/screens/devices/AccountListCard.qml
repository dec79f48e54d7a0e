// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// One row of the devices or sessions list: an icon in the primary colour,
// a bold title, up to two muted lines under it and an icon button at the
// end that asks for `actionRequested()`. A screen reader names the button
// by `actionName`, which says which row it acts on ("Remove Work laptop"),
// not by the tooltip's word alone.
Rectangle {
    id: card

    property string iconName
    property string title
    property string line1
    property string line2
    property string actionIcon
    property string actionTip
    property string actionName: actionTip
    property string actionObjectName
    signal actionRequested()

    implicitHeight: row.implicitHeight + 24
    radius: Theme.cardRadius
    color: Theme.cardColor
    border.width: Theme.cardBorderWidth
    border.color: Theme.cardBorder

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 14

        HalvexIcon {
            objectName: "rowIcon"
            Layout.alignment: Qt.AlignVCenter
            folder: "screens/devices/icons"
            iconName: card.iconName
            color: Theme.primary
            size: 28
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "rowTitle"
                Layout.fillWidth: true
                text: card.title
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.bold: true
            }
            Label {
                objectName: "rowLine1"
                Layout.fillWidth: true
                visible: text.length > 0
                text: card.line1
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.onSurfaceVariant
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
            Label {
                objectName: "rowLine2"
                Layout.fillWidth: true
                visible: text.length > 0
                text: card.line2
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.onSurfaceVariant
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
        }
        ToolButton {
            objectName: card.actionObjectName
            Layout.alignment: Qt.AlignVCenter
            icon.source: "image://icon/screens/devices/icons/" + card.actionIcon + ".svg"
            icon.color: Theme.onSurfaceVariant
            ToolTip.visible: hovered
            ToolTip.text: card.actionTip
            Accessible.name: card.actionName
            onClicked: card.actionRequested()
        }
    }
}
