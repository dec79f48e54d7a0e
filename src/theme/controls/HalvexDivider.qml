// SPDX-License-Identifier: MIT
import QtQuick
import Halvex

// A 1-pixel rule in the outline variant colour, as wide as its layout
// makes it.
Rectangle {
    implicitWidth: 100
    implicitHeight: Theme.dividerThickness
    color: Theme.divider
}
