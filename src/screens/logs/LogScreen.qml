// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import Halvex

// The last lines of the core's diagnostic log, newest at the bottom, with
// copy, clear and reload.
Page {
    id: screen
    objectName: "logScreen"

    readonly property bool hasText: reader.text.length > 0

    // The main screen, which opened this one.
    property var navigator: null

    background: Rectangle { color: Theme.windowBackground }

    LogFileReader {
        id: reader
        objectName: "logReader"
        onCleared: snackbar.show(L10n.logsClearSuccess)
        onChanged: {
            if (!loading)
                logView.followEnd = true
        }
    }
    Component.onCompleted: reader.reload()

    header: HalvexTitleBar {
        title: L10n.logs
        leading: ToolButton {
            objectName: "logsBack"
            Accessible.name: L10n.backButton
            contentItem: SettingsIcon { iconName: "back"; color: Theme.titleBarForeground; mirror: screen.mirrored }
            onClicked: screen.navigator.closeScreen()
        }
        actions: [
            ToolButton {
                objectName: "logsCopy"
                visible: screen.hasText
                ToolTip.text: L10n.logsCopy
                Accessible.name: L10n.logsCopy
                ToolTip.visible: hovered
                contentItem: SettingsIcon { iconName: "copy"; color: Theme.titleBarForeground }
                onClicked: {
                    Clipboard.setText(reader.text)
                    snackbar.show(L10n.logsCopySuccess)
                }
            },
            ToolButton {
                objectName: "logsClear"
                visible: screen.hasText
                ToolTip.text: L10n.logsClear
                Accessible.name: L10n.logsClear
                ToolTip.visible: hovered
                contentItem: SettingsIcon { iconName: "delete"; color: Theme.titleBarForeground }
                onClicked: reader.clear()
            },
            ToolButton {
                objectName: "logsReload"
                ToolTip.text: L10n.logsReload
                Accessible.name: L10n.logsReload
                ToolTip.visible: hovered
                contentItem: SettingsIcon { iconName: "refresh"; color: Theme.titleBarForeground }
                onClicked: reader.reload()
            }
        ]
    }

    BusyIndicator {
        objectName: "logsLoading"
        anchors.centerIn: parent
        visible: reader.loading
        running: visible
    }

    Flickable {
        id: logView
        objectName: "logView"

        // Keeps the newest line in view until the user scrolls.
        property bool followEnd: true

        function showEnd() {
            contentY = Math.max(0, contentHeight - height)
        }

        anchors.fill: parent
        visible: !reader.loading && screen.hasText
        contentWidth: width
        contentHeight: logText.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { objectName: "logScrollBar"; policy: ScrollBar.AsNeeded }
        onContentHeightChanged: if (followEnd) showEnd()
        onHeightChanged: if (followEnd) showEnd()
        onVisibleChanged: if (visible && followEnd) showEnd()
        onMovementStarted: followEnd = false

        TextEdit {
            id: logText
            objectName: "logText"
            width: logView.width
            padding: 12
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            text: reader.loading ? "" : reader.text
            color: Theme.onSurface
            selectionColor: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.35)
            selectedTextColor: Theme.onSurface
            font.family: Qt.platform.os === "windows" ? "Consolas" : "monospace"
            font.pixelSize: 11
        }
    }

    Label {
        objectName: "logsMissing"
        anchors.centerIn: parent
        width: parent.width - 48
        visible: !reader.loading && !screen.hasText
        text: L10n.logsMissing(reader.path)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WrapAnywhere
        color: Theme.onSurfaceVariant
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }

    HalvexSnackbar {
        id: snackbar
        objectName: "logsSnackbar"
        timeout: 1000
    }
}
