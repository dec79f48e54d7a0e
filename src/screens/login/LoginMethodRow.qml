// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import Halvex

// Other ways in, side by side in equal widths: `model` holds
// { key, icon, label, name } entries (name: what a screen reader says,
// the label when absent) and `triggered(key)` fires on a tap. While
// disabled every cell is drawn at half opacity and ignores taps.
RowLayout {
    id: row

    property var model: []
    signal triggered(string key)

    spacing: 10
    opacity: enabled ? 1 : 0.5

    Repeater {
        model: row.model

        LoginMethodCell {
            required property var modelData
            objectName: "method-" + modelData.key
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            iconName: modelData.icon
            text: modelData.label
            accessibleName: modelData.name || modelData.label
            onClicked: row.triggered(modelData.key)
        }
    }
}
