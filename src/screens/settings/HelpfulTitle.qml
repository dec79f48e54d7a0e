// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// A setting's title followed by its help button.
RowLayout {
    id: helpful

    property string title
    property string body
    property string whenToEnable
    // The help button's objectName; empty means no help button.
    property string helpName

    spacing: 2

    Label {
        Layout.fillWidth: false
        Layout.maximumWidth: helpful.width - (help.visible ? help.width + helpful.spacing : 0)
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
        body: helpful.body
        whenToEnable: helpful.whenToEnable
    }
    Item { Layout.fillWidth: true }
}
