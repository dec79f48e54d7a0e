// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
// Qualified, so that its controls do not replace the style's own.
import QtQuick.Controls.Material as M
import QtQuick.Controls.impl
import Halvex

// The floating action button: primary fill, on-primary icon or text,
// radius 16, resting two pixels above the surface.
RoundButton {
    id: control

    implicitWidth: 56
    implicitHeight: 56
    padding: 16
    font.family: Theme.fontFamily
    font.capitalization: Font.MixedCase
    font.weight: Font.DemiBold
    font.pixelSize: 20
    icon.color: Theme.fabForeground
    M.Material.elevation: 0

    contentItem: IconLabel {
        spacing: 8
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: Theme.fabForeground
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.topMargin: Theme.fabElevation
            anchors.bottomMargin: -Theme.fabElevation
            radius: Theme.fabRadius
            color: Theme.shadow
            opacity: 0.25
        }

        Rectangle {
            anchors.fill: parent
            radius: Theme.fabRadius
            color: Theme.fabBackground

            ButtonStateLayer {
                control: control
                tint: Theme.fabForeground
            }
        }
    }
}
