// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// One radio choice of a picker sheet: a leading icon or flag, the text,
// and the radio mark. A screen reader reads the text as the row's name and
// the one in use as selected.
ItemDelegate {
    id: choice

    property string iconName
    property bool selected: false
    // Replaces the icon (a flag, say).
    property alias leading: leadingSlot.data

    Accessible.selectable: true
    Accessible.selected: selected

    Layout.fillWidth: true
    leftPadding: 20
    rightPadding: 20
    hoverEnabled: true

    contentItem: RowLayout {
        spacing: 14
        Item {
            id: leadingSlot
            implicitWidth: 28
            implicitHeight: 24
            SettingsIcon {
                anchors.centerIn: parent
                visible: choice.iconName.length > 0
                iconName: choice.iconName
                color: choice.selected ? Theme.primary : Theme.onSurfaceVariant
            }
        }
        Label {
            Layout.fillWidth: true
            Accessible.ignored: true
            text: choice.text
            wrapMode: Text.Wrap
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: choice.selected ? Font.DemiBold : Font.Normal
        }
        Rectangle {
            objectName: choice.objectName + "Mark"
            implicitWidth: 20
            implicitHeight: 20
            radius: 10
            color: "transparent"
            border.width: 2
            border.color: choice.selected ? Theme.primary : Theme.outline
            Rectangle {
                anchors.centerIn: parent
                width: 10
                height: 10
                radius: 5
                color: Theme.primary
                visible: choice.selected
            }
        }
    }
}
