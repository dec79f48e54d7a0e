// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// A rounded box tinted with the error colour: an error icon and the message.
Rectangle {
    id: banner

    property alias text: message.text

    implicitHeight: row.implicitHeight + 24
    radius: 12
    color: Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.12)
    border.width: 1
    border.color: Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.3)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        LoginIcon {
            Layout.alignment: Qt.AlignTop
            glyph: "error"
            side: 20
            color: Theme.error
        }
        Label {
            id: message
            objectName: "errorBannerText"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            color: Theme.errorText
            font.family: Theme.fontFamily
            font.pixelSize: 14
        }
    }
}
