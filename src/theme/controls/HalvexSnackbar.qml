// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
// Qualified, so that its controls do not replace the style's own.
import QtQuick.Controls.Material as M
import Halvex

// A transient message floating above the bottom of its parent, radius 12.
// `show("Saved")` shows a text for `timeout` milliseconds.
Popup {
    id: snackbar

    property alias text: message.text
    property int timeout: 4000

    function show(messageText) {
        message.text = messageText
        open()
        hideTimer.restart()
    }

    parent: Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 16 : 0
    width: parent ? Math.min(parent.width - 32, 560) : 320
    padding: 14
    leftPadding: 16
    rightPadding: 16
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    M.Material.elevation: 0

    background: Rectangle {
        radius: Theme.snackbarRadius
        color: Theme.snackbarBackground
    }

    contentItem: Text {
        id: message
        objectName: "snackbarText"
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.snackbarForeground
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }

    Timer {
        id: hideTimer
        interval: snackbar.timeout
        onTriggered: snackbar.close()
    }
}
