// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// A short label between two horizontal rules.
RowLayout {
    property alias text: label.text

    spacing: 12

    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
    Label {
        id: label
        color: Theme.onSurfaceVariant
        font.family: Theme.fontFamily
        font.pixelSize: 13
    }
    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
}
