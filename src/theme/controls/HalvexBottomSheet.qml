// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
// Qualified, so that its controls do not replace the style's own.
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Halvex

// A modal sheet rising from the bottom of the window: a drag handle, an
// optional title, then the sheet's own content in a column. Dragging it
// down or a click outside closes it. At most 640 wide, centred over the
// page it belongs to (the Page holding `origin`, else the window), and
// never taller than 85 % of the window; longer content scrolls.
//
// Qt dims only the band of the window a bottom drawer spans, so the drawer
// itself spans the whole width, with nothing painted at its sides, and the
// sheet is drawn inside it over its page: the dimming covers the rail and
// the margins, and the sheet moves with the page when the window is laid
// out right to left.
Drawer {
    id: sheet

    property string title
    default property alias content: body.data
    // An item of the page the sheet belongs to (the page itself will do).
    // A drawer moves to the window's overlay as it is built, so the item it
    // is declared in cannot tell.
    property Item origin: null
    readonly property Item page: enclosingPage(origin)

    readonly property real bodyWidth: Math.min(page ? page.width : width, 640, width)
    property real bodyX: (width - bodyWidth) / 2

    // The x of the sheet over its page, in the drawer's (the window's)
    // coordinates, kept inside the window.
    function placeBody() {
        if (!page || !parent) {
            bodyX = (width - bodyWidth) / 2
            return
        }
        const left = page.mapToItem(parent, 0, 0).x + (page.width - bodyWidth) / 2
        bodyX = Math.max(0, Math.min(left, width - bodyWidth))
    }

    // The nearest Page holding the item, the item itself included.
    function enclosingPage(item) {
        for (let candidate = item; candidate; candidate = candidate.parent) {
            if (candidate instanceof Page)
                return candidate
        }
        return null
    }

    parent: Overlay.overlay
    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 360
    height: Math.min(column.implicitHeight + 24, parent ? parent.height * 0.85 : 480)
    padding: 0
    M.Material.elevation: 0

    onAboutToShow: placeBody()
    onWidthChanged: placeBody()
    onBodyWidthChanged: placeBody()
    Connections {
        target: sheet.page
        function onXChanged() { sheet.placeBody() }
        function onWidthChanged() { sheet.placeBody() }
    }

    background: Item {}

    // Beside the sheet is outside it: a click there closes it, as on the
    // dimmed window above.
    MouseArea {
        objectName: "sheetOutside"
        anchors.fill: parent
        onClicked: sheet.close()
    }

    Rectangle {
        objectName: "sheetBody"
        x: sheet.bodyX
        width: sheet.bodyWidth
        height: parent.height
        color: Theme.cardColor
        radius: 20
        // Clicks on the sheet itself stay in it.
        MouseArea {
            objectName: "sheetInside"
            anchors.fill: parent
        }
        // Square lower corners: only the top of the sheet is rounded.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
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
}
