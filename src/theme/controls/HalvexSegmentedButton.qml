// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// A row of mutually exclusive segments: `model: ["Light", "Dark", "System"]`.
// The selected one is tinted primary at 12 % with primary text; the others
// stay transparent with the secondary text colour. `activated(index)` fires
// on a click; `currentIndex` is left for the owner to update.
Rectangle {
    id: group

    property var model: []
    property int currentIndex: -1
    signal activated(int index)

    implicitWidth: segments.implicitWidth
    implicitHeight: 40
    radius: height / 2
    color: "transparent"
    border.width: 1
    border.color: Theme.outline
    clip: true

    RowLayout {
        id: segments
        anchors.fill: parent
        spacing: 0

        Repeater {
            model: group.model

            AbstractButton {
                id: segment
                objectName: "segment" + index
                required property int index
                required property var modelData
                readonly property bool selected: index === group.currentIndex

                Layout.fillWidth: true
                Layout.fillHeight: true
                implicitWidth: label.implicitWidth + 32
                checkable: false
                onClicked: group.activated(index)

                background: Rectangle {
                    color: segment.selected ? Theme.segmentSelectedBackground : "transparent"

                    Rectangle {
                        visible: segment.index > 0
                        width: 1
                        height: parent.height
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
}
