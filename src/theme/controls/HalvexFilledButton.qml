// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
// Qualified, so that its controls do not replace the style's own.
import QtQuick.Controls.Material as M
import Halvex

// The main action of a screen: primary fill, on-primary text, no shadow,
// padding 24 by 14, radius 12.
Button {
    id: control

    leftPadding: Theme.filledButtonPaddingH
    rightPadding: Theme.filledButtonPaddingH
    topPadding: Theme.filledButtonPaddingV
    bottomPadding: Theme.filledButtonPaddingV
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

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 48
        radius: Theme.buttonRadius
        color: control.enabled ? Theme.filledButtonBackground : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.12)

        ButtonStateLayer {
            control: control
            tint: Theme.filledButtonForeground
        }
    }
}
