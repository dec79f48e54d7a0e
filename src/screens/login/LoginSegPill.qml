// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// A pill of segments, one per label; the selected one is highlighted with
// a bold primary label. `activated(index)` fires on a tap; the owner moves
// `currentIndex`.
Rectangle {
    id: pill

    property var model: []
    property int currentIndex: 0
    signal activated(int index)

    implicitHeight: 44
    radius: height / 2
    color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.06)

    RowLayout {
        anchors.fill: parent
        anchors.margins: 4
        spacing: 4

        Repeater {
            model: pill.model

            AbstractButton {
                id: segment
                required property int index
                required property string modelData
                readonly property bool selected: index === pill.currentIndex
                objectName: "loginTab" + index
                Layout.fillWidth: true
                Layout.fillHeight: true
                text: modelData
                Accessible.name: modelData
                onClicked: pill.activated(index)

                background: Rectangle {
                    radius: height / 2
                    color: segment.selected ? Theme.surface : "transparent"
                    border.width: segment.selected ? 1 : 0
                    border.color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.35)
                }
                contentItem: Text {
                    text: segment.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.weight: segment.selected ? Font.Bold : Font.Medium
                    color: segment.selected ? Theme.primaryText : Theme.onSurfaceVariant
                }
            }
        }
    }
}
