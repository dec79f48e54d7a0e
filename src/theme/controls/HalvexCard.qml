// SPDX-License-Identifier: MIT
import QtQuick
// For the Material attached properties; before QtQuick.Controls, whose
// style controls must keep their names.
import QtQuick.Controls.Material
import QtQuick.Controls
import Halvex

// A flat card: radius 14, a 1-pixel border in the outline variant, no
// shadow and no outer margin. Content padding is the user's choice.
Pane {
    id: card

    padding: 0
    Material.elevation: 0

    background: Rectangle {
        color: Theme.cardColor
        radius: Theme.cardRadius
        border.width: Theme.cardBorderWidth
        border.color: Theme.cardBorder
    }
}
