// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Halvex

// A modal sheet rising from the bottom of the window: a drag handle, an
// optional title, then the sheet's own content in a column. Dragging it
// down or a click outside closes it. At most 640 wide, centred, and never
// taller than 85 % of the window; longer content scrolls.
Drawer {
    id: sheet

    property string title
    default property alias content: body.data

    parent: Overlay.overlay
    edge: Qt.BottomEdge
    modal: true
    width: parent ? Math.min(parent.width, 640) : 360
    x: parent ? (parent.width - width) / 2 : 0
    height: Math.min(column.implicitHeight + 24, parent ? parent.height * 0.85 : 480)
    padding: 0
    Material.elevation: 0

    background: Rectangle {
        color: Theme.cardColor
        radius: 20
        // Square lower corners: only the top of the sheet is rounded.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 0

            Rectangle {
                objectName: "sheetDragHandle"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 10
                Layout.bottomMargin: 10
                implicitWidth: 36
                implicitHeight: 4
                radius: 2
                color: Theme.outline
            }
            Label {
                objectName: "sheetTitle"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.bottomMargin: 8
                visible: sheet.title.length > 0
                text: sheet.title
                font.family: Theme.fontFamily
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: Theme.onSurface
                wrapMode: Text.Wrap
            }
            ColumnLayout {
                id: body
                Layout.fillWidth: true
                spacing: 0
            }
        }
    }
}
