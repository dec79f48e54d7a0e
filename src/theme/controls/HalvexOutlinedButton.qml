// SPDX-License-Identifier: MIT
import QtQuick
// For the Material attached properties; before QtQuick.Controls, whose
// style controls must keep their names.
import QtQuick.Controls.Material
import QtQuick.Controls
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
    Material.elevation: 0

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
