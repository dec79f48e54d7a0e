// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
// Qualified, so that its controls do not replace the style's own.
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Halvex

// Measures the tunnel: the current server or every saved configuration in
// turn, with live progress, the ranking of the last run and the stored
// history of successful results.
Page {
    id: screen
    objectName: "speedTestScreen"

    // The main screen, which opened this one.
    property var navigator: null

    readonly property var tunnel: App.tunnel
    readonly property bool connected: tunnel !== null && tunnel.state === TunnelState.Connected
    readonly property int savedConfigCount: tunnel ? tunnel.savedConfigs.count : 0
    readonly property var phaseOrder: ["latency", "download", "upload"]

    // The two lines under a result's server: its failure, or its rates and
    // round trip.
    function summaryLine(lines) {
        if (lines.error.length > 0)
            return lines.error
        return L10n.speedTestDownload + ": " + lines.downloadMbps.toFixed(1) + " " + L10n.speedTestUnit + "\n"
             + L10n.speedTestUpload + ": " + lines.uploadMbps.toFixed(1) + " " + L10n.speedTestUnit + "   "
             + L10n.speedTestLatency + ": " + lines.latencyMs.toFixed(0) + L10n.speedTestMs + "   "
             + L10n.speedTestJitter + ": " + lines.jitterMs.toFixed(1) + L10n.speedTestMs
    }

    function phaseLabel(phase) {
        switch (phase) {
        case "latency": return L10n.speedTestPhaseLatency
        case "download": return L10n.speedTestPhaseDownload
        case "upload": return L10n.speedTestPhaseUpload
        case "done": return L10n.speedTestDone
        case "error": return L10n.speedTestErrorLabel
        }
        return L10n.speedTestIdle
    }

    function rateText() {
        if (controller.running)
            return controller.currentMbps.toFixed(1) + " " + L10n.speedTestUnit
        if (controller.runResults.count > 0)
            return controller.lastDownloadMbps.toFixed(1) + " " + L10n.speedTestUnit
        return "— " + L10n.speedTestUnit
    }

    // "idle", "active" or "done" for the chip of one measuring phase.
    function chipState(chipPhase) {
        if (!controller.running || controller.phase === "idle" || controller.phase === "error")
            return "idle"
        if (controller.phase === "done")
            return "done"
        const current = phaseOrder.indexOf(controller.phase)
        const own = phaseOrder.indexOf(chipPhase)
        if (own < current)
            return "done"
        return own === current ? "active" : "idle"
    }

    background: Rectangle { color: Theme.windowBackground }

    SpeedTestController {
        id: controller
        objectName: "speedTestController"
        onNotice: textKey => snackbar.show(L10n[textKey])
    }

    header: HalvexTitleBar {
        title: L10n.speedTest
        leading: ToolButton {
            objectName: "speedTestBack"
            Accessible.name: L10n.backButton
            contentItem: HalvexIcon {
                folder: "screens/speedtest/icons"
                iconName: "back"
                color: Theme.titleBarForeground
                mirror: screen.mirrored
            }
            onClicked: screen.navigator.closeScreen()
        }
    }

    component SectionText: Label {
        color: Theme.onSurface
        font.family: Theme.fontFamily
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }

    component PhaseChip: Rectangle {
        id: chip
        property string label
        property string chipState: "idle"

        implicitWidth: chipRow.implicitWidth + 24
        implicitHeight: 32
        radius: 16
        color: chipState === "done" ? Theme.primaryContainer
             : chipState === "active" ? Theme.filledButtonBackground
             : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.08)

        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 6
            BusyIndicator {
                // Drawn on the primary fill, so in its foreground colour.
                M.Material.accent: Theme.filledButtonForeground
                padding: 0
                visible: chip.chipState === "active"
                running: visible
                width: 16
                height: 16
                anchors.verticalCenter: parent.verticalCenter
            }
            HalvexIcon {
                visible: chip.chipState === "done"
                folder: "screens/speedtest/icons"
                iconName: "check"
                size: 16
                color: Theme.onPrimaryContainer
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                text: chip.label
                anchors.verticalCenter: parent.verticalCenter
                font.family: Theme.fontFamily
                font.pixelSize: 13
                color: chip.chipState === "done" ? Theme.onPrimaryContainerText
                     : chip.chipState === "active" ? Theme.filledButtonForeground
                     : Theme.onSurfaceVariant
            }
        }
    }

    // One result, from the roles of a SpeedTestResultModel row.
    component ResultLines: ColumnLayout {
        id: lines
        required property string title
        required property string timestamp
        required property real downloadMbps
        required property real uploadMbps
        required property real latencyMs
        required property real jitterMs
        required property string error
        property string namePrefix
        property bool showTime: false
        spacing: 2
        Label {
            objectName: lines.namePrefix + "Title"
            Layout.fillWidth: true
            text: lines.title
            elide: Text.ElideRight
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Label {
            objectName: lines.namePrefix + "Time"
            visible: lines.showTime
            Layout.fillWidth: true
            text: lines.timestamp
            color: Theme.onSurfaceVariant
            font.family: Theme.fontFamily
            font.pixelSize: 12
        }
        Label {
            objectName: lines.namePrefix + "Summary"
            Layout.fillWidth: true
            text: screen.summaryLine(lines)
            wrapMode: Text.Wrap
            color: lines.error.length > 0 ? Theme.errorText : Theme.onSurfaceVariant
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TabBar {
            id: tabs
            objectName: "speedTestTabs"
            Layout.fillWidth: true
            TabButton { objectName: "speedTestRunTab"; text: L10n.speedTestRun }
            TabButton { objectName: "speedTestHistoryTab"; text: L10n.speedTestHistory }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex

            // ---- Run -------------------------------------------------------
            Flickable {
                id: runFlick
                objectName: "speedTestRunPage"
                contentWidth: width
                contentHeight: runColumn.implicitHeight + 32
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: runColumn
                    x: 16
                    y: 16
                    width: runFlick.width - 32
                    spacing: 12

                    HalvexCard {
                        Layout.fillWidth: true
                        padding: 20

                        ColumnLayout {
                            width: parent.width
                            spacing: 12

                            RowLayout {
                                Layout.alignment: Qt.AlignHCenter
                                visible: controller.currentLabel.length > 0
                                spacing: 8
                                Label {
                                    objectName: "speedTestServerLabel"
                                    text: controller.currentLabel
                                    color: Theme.onSurface
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                }
                                Rectangle {
                                    objectName: "speedTestServerBadge"
                                    visible: controller.running && controller.serverCount > 1
                                    implicitWidth: badgeText.implicitWidth + 12
                                    implicitHeight: 20
                                    radius: 10
                                    color: Theme.secondaryContainer
                                    Label {
                                        id: badgeText
                                        objectName: "speedTestServerBadgeText"
                                        anchors.centerIn: parent
                                        text: controller.serverIndex + "/" + controller.serverCount
                                        color: Theme.onSecondaryContainerText
                                        font.family: Theme.fontFamily
                                        font.pixelSize: 11
                                    }
                                }
                            }

                            Label {
                                objectName: "speedTestRate"
                                Layout.alignment: Qt.AlignHCenter
                                text: screen.rateText()
                                color: Theme.primaryText
                                font.family: Theme.fontFamily
                                font.pixelSize: 44
                                font.bold: true
                            }

                            Label {
                                objectName: "speedTestPhaseLabel"
                                Layout.alignment: Qt.AlignHCenter
                                text: screen.phaseLabel(controller.phase)
                                color: Theme.onSurfaceVariant
                                font.family: Theme.fontFamily
                                font.pixelSize: 14
                            }

                            ProgressBar {
                                objectName: "speedTestProgress"
                                Layout.fillWidth: true
                                from: 0
                                to: 1
                                value: controller.running ? controller.globalProgress : 0
                            }

                            Row {
                                objectName: "speedTestPhaseChips"
                                Layout.alignment: Qt.AlignHCenter
                                spacing: 8
                                PhaseChip {
                                    objectName: "speedTestChipLatency"
                                    label: L10n.speedTestLatency
                                    chipState: screen.chipState("latency")
                                }
                                PhaseChip {
                                    objectName: "speedTestChipDownload"
                                    label: L10n.speedTestDownload
                                    chipState: screen.chipState("download")
                                }
                                PhaseChip {
                                    objectName: "speedTestChipUpload"
                                    label: L10n.speedTestUpload
                                    chipState: screen.chipState("upload")
                                }
                            }

                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 12

                                HalvexFilledButton {
                                    id: startButton
                                    objectName: "speedTestStart"
                                    Layout.fillWidth: true
                                    text: controller.running ? L10n.speedTestStop : L10n.speedTestStart
                                    enabled: controller.running || screen.connected
                                    contentItem: Item {
                                        id: startFace
                                        implicitWidth: startContent.implicitWidth
                                        implicitHeight: startContent.implicitHeight
                                        readonly property color tint: startButton.enabled
                                            ? Theme.filledButtonForeground
                                            : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.38)
                                        Row {
                                            id: startContent
                                            anchors.centerIn: parent
                                            spacing: 8
                                            HalvexIcon {
                                                folder: "screens/speedtest/icons"
                                                iconName: controller.running ? "stop" : "play"
                                                size: 20
                                                color: startFace.tint
                                                anchors.verticalCenter: parent.verticalCenter
                                            }
                                            Text {
                                                text: startButton.text
                                                font: startButton.font
                                                color: startFace.tint
                                                anchors.verticalCenter: parent.verticalCenter
                                            }
                                        }
                                    }
                                    onClicked: controller.running ? controller.stopTest() : controller.runTest(false)
                                }

                                HalvexOutlinedButton {
                                    objectName: "speedTestRunAll"
                                    Layout.fillWidth: true
                                    text: L10n.speedTestRunAll
                                    enabled: !controller.running && screen.savedConfigCount >= 2
                                    onClicked: controller.runTest(true)
                                }
                            }

                            SectionText {
                                objectName: "speedTestNotConnected"
                                Layout.fillWidth: true
                                visible: !screen.connected
                                horizontalAlignment: Text.AlignHCenter
                                text: L10n.speedTestNotConnected
                                color: Theme.errorText
                            }
                        }
                    }

                    SectionText {
                        objectName: "speedTestLeaderboardHeader"
                        Layout.topMargin: 8
                        visible: controller.runResults.count > 0
                        text: L10n.speedTestLeaderboard
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                    }

                    HalvexCard {
                        objectName: "speedTestLeaderboard"
                        Layout.fillWidth: true
                        visible: controller.runResults.count > 0
                        padding: 0

                        ColumnLayout {
                            width: parent.width
                            spacing: 0
                            Repeater {
                                model: controller.leaderboard
                                delegate: ColumnLayout {
                                    id: row
                                    required property string title
                                    required property string timestamp
                                    required property real downloadMbps
                                    required property real uploadMbps
                                    required property real latencyMs
                                    required property real jitterMs
                                    required property string error
                                    required property int index
                                    objectName: "leaderboardRow" + index
                                    Layout.fillWidth: true
                                    spacing: 0

                                    HalvexDivider {
                                        Layout.fillWidth: true
                                        visible: row.index > 0
                                    }
                                    RowLayout {
                                        Layout.fillWidth: true
                                        Layout.margins: 14
                                        spacing: 12
                                        Rectangle {
                                            objectName: "leaderboardRank" + row.index
                                            Layout.alignment: Qt.AlignTop
                                            implicitWidth: 32
                                            implicitHeight: 32
                                            radius: 16
                                            color: row.index === 0 ? Qt.rgba(1.0, 0.757, 0.027, 0.18)
                                                 : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.08)
                                            Label {
                                                objectName: "leaderboardRankText" + row.index
                                                anchors.centerIn: parent
                                                text: String(row.index + 1)
                                                color: row.index === 0 ? Theme.onSecondaryContainerText : Theme.onSurfaceVariant
                                                font.family: Theme.fontFamily
                                                font.pixelSize: 14
                                                font.bold: true
                                            }
                                        }
                                        ResultLines {
                                            Layout.fillWidth: true
                                            title: row.title
                                            timestamp: row.timestamp
                                            downloadMbps: row.downloadMbps
                                            uploadMbps: row.uploadMbps
                                            latencyMs: row.latencyMs
                                            jitterMs: row.jitterMs
                                            error: row.error
                                            namePrefix: "leaderboard" + row.index
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // ---- History ---------------------------------------------------
            Flickable {
                id: historyFlick
                objectName: "speedTestHistoryPage"
                contentWidth: width
                contentHeight: historyColumn.implicitHeight + 32
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.vertical: ScrollBar {}

                BusyIndicator {
                    objectName: "speedTestHistoryLoading"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 32
                    visible: controller.historyLoading
                    running: visible
                }

                ColumnLayout {
                    id: historyColumn
                    x: 16
                    y: 16
                    width: historyFlick.width - 32
                    spacing: 12
                    visible: !controller.historyLoading

                    SectionText {
                        objectName: "speedTestNoHistory"
                        Layout.fillWidth: true
                        Layout.topMargin: 24
                        visible: controller.history.count === 0
                        horizontalAlignment: Text.AlignHCenter
                        text: L10n.speedTestNoHistory
                        color: Theme.onSurfaceVariant
                    }

                    Repeater {
                        model: controller.history
                        delegate: HalvexCard {
                            id: entry
                            required property string title
                            required property string timestamp
                            required property real downloadMbps
                            required property real uploadMbps
                            required property real latencyMs
                            required property real jitterMs
                            required property string error
                            required property int index
                            objectName: "historyCard" + index
                            Layout.fillWidth: true
                            padding: 14
                            ResultLines {
                                width: parent.width
                                title: entry.title
                                timestamp: entry.timestamp
                                downloadMbps: entry.downloadMbps
                                uploadMbps: entry.uploadMbps
                                latencyMs: entry.latencyMs
                                jitterMs: entry.jitterMs
                                error: entry.error
                                namePrefix: "history" + entry.index
                                showTime: true
                            }
                        }
                    }

                    HalvexTextButton {
                        id: clearButton
                        objectName: "speedTestClearHistory"
                        Layout.alignment: Qt.AlignHCenter
                        visible: controller.history.count > 0
                        text: L10n.speedTestClearHistory
                        contentItem: Item {
                            implicitWidth: clearContent.implicitWidth
                            implicitHeight: clearContent.implicitHeight
                            opacity: clearButton.enabled ? 1 : 0.38
                            Row {
                                id: clearContent
                                anchors.centerIn: parent
                                spacing: 6
                                HalvexIcon {
                                    folder: "screens/speedtest/icons"
                                    iconName: "delete"
                                    size: 18
                                    color: Theme.textButtonForeground
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Text {
                                    text: clearButton.text
                                    font: clearButton.font
                                    color: Theme.textButtonForeground
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                        }
                        onClicked: controller.clearHistory()
                    }
                }
            }
        }
    }

    HalvexSnackbar {
        id: snackbar
        objectName: "speedTestSnackbar"
    }
}
