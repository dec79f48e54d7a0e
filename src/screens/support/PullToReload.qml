// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls

// Watches a Flickable: pulling it down past `threshold` and letting go
// asks for a reload; the indicator at the top spins until `busy` ends.
Item {
    id: pull

    required property Flickable flickable
    property bool busy: false
    property real threshold: 64
    signal reloadRequested()

    property bool armed: false

    anchors.top: parent.top
    anchors.horizontalCenter: parent.horizontalCenter
    width: 32
    height: 32
    z: 2

    Connections {
        target: pull.flickable
        function onContentYChanged() {
            if (pull.flickable.dragging && pull.flickable.contentY - pull.flickable.originY < -pull.threshold)
                pull.armed = true
        }
        function onDraggingChanged() {
            if (!pull.flickable.dragging && pull.armed) {
                pull.armed = false
                pull.reloadRequested()
            }
        }
    }

    BusyIndicator {
        objectName: "pullReloadIndicator"
        anchors.fill: parent
        running: pull.busy || pull.armed
        visible: running
    }
}
