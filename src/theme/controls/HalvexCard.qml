// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
// Qualified, so that its controls do not replace the style's own.
import QtQuick.Controls.Material as M
import Halvex

// A flat card: radius 14, a 1-pixel border in the outline variant, no
// shadow and no outer margin. Content padding is the user's choice.
Pane {
    id: card

    padding: 0
    M.Material.elevation: 0

    background: Rectangle {
        color: Theme.cardColor
        radius: Theme.cardRadius
        border.width: Theme.cardBorderWidth
        border.color: Theme.cardBorder
    }
}
