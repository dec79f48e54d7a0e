// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
// Qualified, so that its controls do not replace the style's own.
import QtQuick.Controls.Material as M
import Halvex

// A text-only action: primary text (or `foreground`), 14, weight 600.
Button {
    id: control

    property color foreground: Theme.textButtonForeground

    leftPadding: 12
    rightPadding: 12
    topPadding: 8
    bottomPadding: 8
    font.family: Theme.fontFamily
    font.capitalization: Font.MixedCase
    font.pixelSize: Theme.textButtonFontSize
    font.weight: Theme.textButtonFontWeight
    M.Material.elevation: 0

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.foreground
        opacity: control.enabled ? 1 : 0.38
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 48
        implicitHeight: 40
        radius: Theme.buttonRadius
        color: "transparent"

        ButtonStateLayer {
            control: control
            tint: control.foreground
        }
    }
}
