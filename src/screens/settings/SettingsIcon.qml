// SPDX-License-Identifier: MIT
import QtQuick
import Halvex

// An icon of the settings screens (src/screens/settings/icons).
HalvexIcon {
    folder: "screens/settings/icons"
    color: Theme.onSurfaceVariant
}
