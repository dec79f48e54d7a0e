// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Halvex"
    width: 1000
    height: 640
    minimumWidth: 360
    minimumHeight: 560
    visible: true

    AuthGate {
        anchors.fill: parent
    }
}
