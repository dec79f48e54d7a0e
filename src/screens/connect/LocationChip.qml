// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The current location and the way to change it (the routes section). A
// screen reader reads the location as the button's name and what a press
// does as its description.
AbstractButton {
    id: chip
    objectName: "locationChip"
    Accessible.name: regionLabel
    Accessible.description: L10n.changeLocation

    property string regionLabel
    readonly property bool russian: L10n.languageCode === "ru"

    implicitWidth: Math.min(340, row.implicitWidth + 28)
    implicitHeight: 44

    background: Rectangle {
        radius: 22
        color: Theme.cardColor
        border.color: Qt.rgba(0, 0.784, 0.325, 0.6)
    }
    contentItem: RowLayout {
        id: row
        spacing: 8
        HalvexIcon { Layout.leftMargin: 14; iconName: "globe"; size: 20; color: Theme.onSurface }
        Label {
            objectName: "regionLabel"
            Accessible.ignored: true
            Layout.fillWidth: true
            text: chip.regionLabel
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Label {
            Layout.rightMargin: 14
            Accessible.ignored: true
            text: chip.russian ? "сменить ›" : "change ›"
            color: Theme.primaryText
        }
    }
}
