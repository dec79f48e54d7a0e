// SPDX-License-Identifier: MIT
import QtQuick
import Halvex

// The action word of a category or personal rule ("tunnel", "block",
// "bypass") on a fill that tells them apart; the word is not translated.
Rectangle {
    id: chip

    property string action
    readonly property color fill: action === "tunnel" ? Theme.primaryContainer
                                  : action === "block" ? Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.2)
                                  : action === "bypass" ? Qt.rgba(Theme.tertiary.r, Theme.tertiary.g,
                                                                  Theme.tertiary.b, 0.2)
                                  : Theme.outlineVariant

    implicitWidth: label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 4
    radius: 6
    color: fill

    Text {
        id: label
        objectName: "actionChipText"
        anchors.centerIn: parent
        text: chip.action
        color: Theme.onSurface
        font.family: Theme.fontFamily
        font.pixelSize: 11
        font.weight: Font.DemiBold
    }
}
