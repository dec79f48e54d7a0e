// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// One row of the policies view: icon, title, optional one-line subtitle,
// the verdict chip and the row's own controls at the end.
RowLayout {
    id: row

    property string iconName
    property string title
    property string subtitle
    property string action: "bypass"
    default property alias trailing: trailingSlot.data

    spacing: 12

    RoutesIcon {
        iconName: row.iconName
        color: Theme.onSurfaceVariant
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Label {
            Layout.fillWidth: true
            text: row.title
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Label {
            Layout.fillWidth: true
            visible: row.subtitle.length > 0
            text: row.subtitle
            color: Theme.onSurfaceVariant
            font.family: Theme.fontFamily
            font.pixelSize: 12
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    VerdictChip {
        objectName: "verdictChip"
        action: row.action
    }
    RowLayout {
        id: trailingSlot
        spacing: 0
    }
}
