// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Halvex

// A row of mutually exclusive segments: `model: ["Light", "Dark", "System"]`.
// The selected one is tinted primary at 12 % with primary text; the others
// stay transparent with the secondary text colour. `activated(index)` fires
// on a click; `currentIndex` is left for the owner to update. A screen
// reader meets a list of tabs, the current one selected.
Item {
    id: group
    Accessible.role: Accessible.PageTabList

    property var model: []
    property int currentIndex: -1
    signal activated(int index)

    readonly property int count: model ? model.length : 0
    readonly property real radius: height / 2

    implicitWidth: segments.implicitWidth
    implicitHeight: 40

    RowLayout {
        id: segments
        anchors.fill: parent
        spacing: 0

        Repeater {
            model: group.model

            // A tab button for the role a screen reader reads (Qt 6.4 gives
            // a control the role of its type, whatever Accessible.role says);
            // not checkable: the owner moves the selection.
            T.TabButton {
                id: segment
                objectName: "segment" + index
                Accessible.name: modelData
                checkable: false
                Accessible.selectable: true
                Accessible.selected: selected
                required property int index
                required property var modelData
                readonly property bool selected: index === group.currentIndex
                readonly property bool first: index === 0
                readonly property bool last: index === group.count - 1
                readonly property color fill: selected ? Theme.segmentSelectedBackground : "transparent"

                Layout.fillWidth: true
                Layout.fillHeight: true
                implicitWidth: label.implicitWidth + 32
                onClicked: group.activated(index)

                // End segments follow the group's rounded ends: one rounded
                // fill, stretched past the inner side and clipped there, so a
                // translucent tint is laid down once.
                background: Item {
                    clip: true

                    Rectangle {
                        readonly property bool roundStart: segment.first !== segment.mirrored
                        readonly property bool roundEnd: segment.last !== segment.mirrored
                        readonly property real overhang: roundStart === roundEnd ? 0 : group.radius
                        x: roundEnd && !roundStart ? -overhang : 0
                        width: parent.width + overhang
                        height: parent.height
                        radius: roundStart || roundEnd ? group.radius : 0
                        color: segment.fill
                    }
                    Rectangle {
                        visible: !segment.first
                        width: 1
                        height: parent.height
                        x: segment.mirrored ? parent.width - 1 : 0
                        color: Theme.outline
                    }
                }

                contentItem: Text {
                    id: label
                    text: segment.modelData
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: segment.selected ? Theme.segmentSelectedForeground : Theme.segmentForeground
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: group.radius
        color: "transparent"
        border.width: 1
        border.color: Theme.outline
    }
}
