// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Halvex

// The bottom navigation bar of the narrow layout. `model` holds
// { label, iconSource, selectedIconSource } entries; `badgeCount` is shown
// over the icon of tab `badgeIndex` when 1 or more. The selected tab gets a
// primary pill at 12 % behind a primary icon and a 600-weight primary label;
// the others use the secondary text colour at weight 500.
//
// A screen reader meets the tabs as tabs, the current one selected, the
// badge's count as the tab's description.
//
// The entries change only with the language: selection and badge are
// bound inside the tabs, so neither rebuilds them. The tabs sit in a Row,
// not a RowLayout: Qt 6.4's layouts can still place a Repeater's delegate
// that the Repeater has just destroyed, and crash.
Rectangle {
    id: bar

    property var model: []
    property int currentIndex: 0
    property int badgeIndex: -1
    property int badgeCount: 0
    signal activated(int index)

    implicitHeight: 72
    color: Theme.navigationBackground

    Row {
        anchors.fill: parent

        Repeater {
            id: tabs
            model: bar.model

            // A tab button for the role a screen reader reads (Qt 6.4 gives
            // a control the role of its type, whatever Accessible.role says);
            // not checkable: the owner moves the selection.
            T.TabButton {
                id: tab
                objectName: "navigationTab" + index
                required property int index
                required property var modelData
                readonly property bool selected: index === bar.currentIndex
                readonly property int badge: index === bar.badgeIndex ? bar.badgeCount : 0
                Accessible.name: modelData.label
                Accessible.description: badge > 0 ? L10n.unreadReplies(badge) : ""
                checkable: false
                Accessible.selectable: true
                Accessible.selected: selected

                width: bar.width / Math.max(1, tabs.count)
                height: bar.height
                onClicked: bar.activated(index)

                background: Item {}

                contentItem: Column {
                    spacing: 4
                    topPadding: 10

                    Rectangle {
                        objectName: "navigationIndicator"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 64
                        height: 32
                        radius: 16
                        color: tab.selected ? Theme.navigationIndicator : "transparent"

                        IconImage {
                            anchors.centerIn: parent
                            width: 24
                            height: 24
                            sourceSize.width: 24
                            sourceSize.height: 24
                            source: (tab.selected && tab.modelData.selectedIconSource
                                     ? tab.modelData.selectedIconSource : tab.modelData.iconSource) || ""
                            color: tab.selected ? Theme.navigationSelected : Theme.navigationUnselected
                        }
                        CountBadge {
                            x: parent.width / 2 + 4
                            y: 0
                            count: tab.badge
                        }
                    }

                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: tab.modelData.label
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.navigationLabelSize
                        font.weight: tab.selected ? Theme.navigationLabelWeightSelected : Theme.navigationLabelWeight
                        color: tab.selected ? Theme.navigationSelected : Theme.navigationUnselected
                    }
                }
            }
        }
    }
}
