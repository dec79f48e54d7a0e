// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Halvex

// A pill of segments, one per label; the selected one is highlighted with
// a bold primary label. `activated(index)` fires on a tap; the owner moves
// `currentIndex`. A screen reader meets a list of tabs, the current one
// selected.
Rectangle {
    id: pill
    Accessible.role: Accessible.PageTabList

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

            // A tab button for the role a screen reader reads (Qt 6.4 gives
            // a control the role of its type, whatever Accessible.role says);
            // not checkable: the owner moves the selection.
            T.TabButton {
                id: segment
                required property int index
                required property string modelData
                readonly property bool selected: index === pill.currentIndex
                objectName: "loginTab" + index
                Layout.fillWidth: true
                Layout.fillHeight: true
                text: modelData
                Accessible.name: modelData
                checkable: false
                Accessible.selectable: true
                Accessible.selected: selected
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
