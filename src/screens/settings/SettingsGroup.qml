// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import Halvex

// A heading over a card of rows; put the rows (and the dividers between
// them) inside.
ColumnLayout {
    id: group

    property string heading
    default property alias rows: column.data

    Layout.fillWidth: true
    spacing: 0

    SettingsHeading { text: group.heading }
    HalvexCard {
        Layout.fillWidth: true
        ColumnLayout {
            id: column
            width: parent.width
            spacing: 0
        }
    }
}
