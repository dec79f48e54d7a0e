// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material

// Material's label, showing its text as plain text unless it asks for
// markup: much of what labels show comes from outside (server answers,
// links, names, core messages), and rich text would let it draw anything
// and fetch images from any address.
T.Label {
    color: enabled ? Material.foreground : Material.hintTextColor
    linkColor: Material.accentColor
    textFormat: Text.PlainText
}
