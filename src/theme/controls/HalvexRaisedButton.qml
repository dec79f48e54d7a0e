// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
// Qualified, so that its controls do not replace the style's own.
import QtQuick.Controls.Material as M
import Halvex

// A raised button: primary fill, on-primary text, radius 12, lifted from
// the surface by a soft shadow.
Button {
    id: control

    leftPadding: 24
    rightPadding: 24
    topPadding: 10
    bottomPadding: 10
    font.family: Theme.fontFamily
    font.capitalization: Font.MixedCase
    font.weight: Font.DemiBold
    M.Material.elevation: 0

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.enabled ? Theme.filledButtonForeground : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.38)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Item {
        implicitWidth: 64
        implicitHeight: 40

        Rectangle {
            anchors.fill: parent
            anchors.topMargin: control.down ? 1 : 2
            anchors.bottomMargin: control.down ? -1 : -2
            radius: Theme.buttonRadius
            color: Theme.shadow
            opacity: control.enabled ? 0.25 : 0
        }

        Rectangle {
            anchors.fill: parent
            radius: Theme.buttonRadius
            color: control.enabled ? Theme.filledButtonBackground : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.12)

            ButtonStateLayer {
                control: control
                tint: Theme.filledButtonForeground
            }
        }
    }
}
