// SPDX-License-Identifier: MIT
import Halvex

// An icon of the routes screens (src/screens/routes/icons).
HalvexIcon {
    folder: "screens/routes/icons"
}
