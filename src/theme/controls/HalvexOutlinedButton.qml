// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
// Qualified, so that its controls do not replace the style's own.
import QtQuick.Controls.Material as M
import Halvex

// A secondary action: primary text, a border in the outline colour,
// padding 20 by 14, radius 12.
Button {
    id: control

    leftPadding: Theme.outlinedButtonPaddingH
    rightPadding: Theme.outlinedButtonPaddingH
    topPadding: Theme.outlinedButtonPaddingV
    bottomPadding: Theme.outlinedButtonPaddingV
    font.family: Theme.fontFamily
    font.capitalization: Font.MixedCase
    font.weight: Font.DemiBold
    M.Material.elevation: 0

    contentItem: Text {
        text: control.text
        font: control.font
        color: Theme.outlinedButtonForeground
        opacity: control.enabled ? 1 : 0.38
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 48
        radius: Theme.buttonRadius
        color: "transparent"
        border.width: 1
        border.color: Theme.outlinedButtonBorder

        ButtonStateLayer {
            control: control
            tint: Theme.outlinedButtonForeground
        }
    }
}
