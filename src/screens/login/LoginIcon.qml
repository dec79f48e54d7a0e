// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.impl
import Halvex

// One of the sign-in screens' line icons, tinted: `LoginIcon { glyph: "eye" }`.
IconImage {
    property string glyph
    property real side: 24

    source: glyph.length > 0 ? "image://icon/screens/login/icons/" + glyph + ".svg" : ""
    sourceSize.width: side
    sourceSize.height: side
    width: side
    height: side
    color: Theme.onSurface
}
