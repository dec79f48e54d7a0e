// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The muted heading above a group of settings.
Label {
    Layout.fillWidth: true
    Layout.topMargin: 24
    Layout.bottomMargin: 8
    Layout.leftMargin: 4
    color: Theme.onSurfaceVariant
    font.family: Theme.fontFamily
    font.pixelSize: 14
    font.weight: Font.DemiBold
}
