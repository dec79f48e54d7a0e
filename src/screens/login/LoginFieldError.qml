// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The validation message under a field; hidden while there is none.
Label {
    Layout.fillWidth: true
    Layout.leftMargin: Theme.fieldPaddingH
    Layout.topMargin: -6
    visible: text.length > 0
    wrapMode: Text.Wrap
    color: Theme.errorText
    font.family: Theme.fontFamily
    font.pixelSize: 12
}
