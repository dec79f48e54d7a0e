// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// A setting's title followed by its help button. The title stays out of
// the accessibility tree: the row or switch it titles bears it as its
// name. The help button is named after its topic, so that it does not
// repeat the switch's name.
RowLayout {
    id: helpful

    property string title
    property string body
    property string whenToEnable
    // The help button's objectName; empty means no help button.
    property string helpName

    spacing: 2

    Label {
        Accessible.ignored: true
        // As wide as its text, narrower (elided) only when the row is.
        Layout.fillWidth: true
        Layout.maximumWidth: Math.ceil(implicitWidth) + 1
        text: helpful.title
        elide: Text.ElideRight
        color: Theme.onSurface
        font.family: Theme.fontFamily
        font.pixelSize: 15
        font.weight: Font.Medium
    }
    HelpButton {
        id: help
        objectName: helpful.helpName
        visible: helpful.body.length > 0
        title: helpful.title
        Accessible.name: L10n.helpAbout(helpful.title)
        Accessible.description: helpful.body
        body: helpful.body
        whenToEnable: helpful.whenToEnable
    }
    Item { Layout.fillWidth: true }
}
