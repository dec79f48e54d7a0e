// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The wide layout's side navigation, always extended: the brand mark and
// title, then one row per destination.
Rectangle {
    id: rail

    property var destinations: []
    property int currentIndex: 0
    property int badgeCount: 0
    signal activated(int index)

    implicitWidth: Math.max(196, column.implicitWidth + 24)
    color: Theme.navigationBackground

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 4

        RowLayout {
            Layout.bottomMargin: 16
            Layout.topMargin: 8
            spacing: 10
            LogoMark {
                implicitWidth: 28
                implicitHeight: 28
            }
            Label {
                text: L10n.appTitle
                font.bold: true
                font.pixelSize: 18
            }
        }

        // Counted, not given the destinations themselves: a change of
        // language makes a new list of them, and a new model would make the
        // Repeater drop its delegates, which on Qt 6.4 the layout they sit in
        // still reads at its next arrangement (a resize then crashed).
        Repeater {
            model: rail.destinations.length
            AbstractButton {
                id: entry
                objectName: "railDestination" + index
                required property int index
                readonly property var modelData: rail.destinations[index]
                readonly property bool selected: index === rail.currentIndex
                Accessible.name: modelData.label

                Layout.fillWidth: true
                implicitHeight: 48
                onClicked: rail.activated(index)

                background: Rectangle {
                    radius: 24
                    color: entry.selected ? Theme.navigationIndicator : "transparent"
                }
                contentItem: RowLayout {
                    spacing: 12
                    Item {
                        Layout.leftMargin: 12
                        implicitWidth: 24
                        implicitHeight: 24
                        HalvexIcon {
                            iconName: entry.modelData.icon + (entry.selected ? "-filled" : "-outline")
                            color: entry.selected ? Theme.navigationSelected : Theme.navigationUnselected
                        }
                        CountBadge {
                            x: 14
                            y: -6
                            count: entry.index === 2 ? rail.badgeCount : 0
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: entry.modelData.label
                        elide: Text.ElideRight
                        color: entry.selected ? Theme.navigationSelected : Theme.navigationUnselected
                        font.weight: entry.selected ? Font.DemiBold : Font.Medium
                    }
                }
            }
        }

        Item { Layout.fillHeight: true }
    }
}
