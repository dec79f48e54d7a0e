// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Halvex

// The wide layout's side navigation, always extended: the brand mark and
// title, then one row per destination. A screen reader meets the
// destinations as tabs, the current one selected, each named once (its
// icon, label and badge stay out of the tree; the badge's count is the
// tab's description).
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
            // A tab button for the role a screen reader reads (Qt 6.4 gives
            // a control the role of its type, whatever Accessible.role says);
            // not checkable: the owner moves the selection.
            T.TabButton {
                id: entry
                objectName: "railDestination" + index
                required property int index
                readonly property var modelData: rail.destinations[index]
                readonly property bool selected: index === rail.currentIndex
                readonly property int badge: index === 2 ? rail.badgeCount : 0
                Accessible.name: modelData.label
                Accessible.description: badge > 0 ? L10n.unreadReplies(badge) : ""
                checkable: false
                // The label takes the tab's font; a tab bar's is capitalised.
                font.capitalization: Font.MixedCase
                Accessible.selectable: true
                Accessible.selected: selected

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
                            Accessible.ignored: true
                            iconName: entry.modelData.icon + (entry.selected ? "-filled" : "-outline")
                            color: entry.selected ? Theme.navigationSelected : Theme.navigationUnselected
                        }
                        CountBadge {
                            x: 14
                            y: -6
                            count: entry.badge
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        Accessible.ignored: true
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
