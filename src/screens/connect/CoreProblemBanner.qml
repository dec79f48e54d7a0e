// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// Shown while the core library cannot be used (missing, not a library, or
// lacking functions): nothing on this screen can connect until it is
// mended, and the power button alone would not say why.
Rectangle {
    id: banner
    objectName: "coreProblemBanner"

    TunnelFailureText {
        id: failure
    }

    visible: failure.coreText.length > 0
    implicitHeight: visible ? row.implicitHeight + 20 : 0
    radius: 12
    color: Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.12)
    border.color: Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.4)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10
        HalvexIcon { iconName: "warning"; color: Theme.errorText }
        Label {
            objectName: "coreProblemText"
            Layout.fillWidth: true
            text: failure.coreText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
    }
}
