// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
// Qualified, so that its controls do not replace the style's own.
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Halvex

// The title bar of a page: window-coloured, flat even under scrolled
// content, title on the left in 20 bold. Put a back button in `leading`
// and action buttons in `actions`.
ToolBar {
    id: bar

    property alias title: titleLabel.text
    property alias leading: leadingSlot.data
    property alias actions: actionsSlot.data

    M.Material.elevation: 0
    M.Material.foreground: Theme.titleBarForeground
    leftPadding: 16
    rightPadding: 8

    background: Rectangle {
        implicitHeight: 56
        color: Theme.titleBarBackground
    }

    contentItem: RowLayout {
        spacing: 8

        Row {
            id: leadingSlot
            Layout.alignment: Qt.AlignVCenter
        }

        Label {
            id: titleLabel
            objectName: "titleBarTitle"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            color: Theme.titleBarForeground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.titleFontSize
            font.weight: Theme.titleFontWeight
            font.letterSpacing: Theme.titleLetterSpacing
        }

        Row {
            id: actionsSlot
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
