// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// How much traffic the account used in the chosen period: the total against
// the plan's quota, the traffic per day (per hour for one day) and per
// server. Opens on the last 7 days; every failure shows no data.
SupportPage {
    id: page
    objectName: "statsScreen"

    readonly property var periods: ["1d", "7d", "30d", "90d"]
    readonly property var periodLabels: [L10n.statsPeriod1d, L10n.statsPeriod7d, L10n.statsPeriod30d,
                                         L10n.statsPeriod90d]
    readonly property color orange: "#FF9800"
    readonly property color barColor: stats.warning ? orange : Theme.primary

    title: L10n.statsTitle

    StatsController {
        id: stats
        account: App.account
    }
    Component.onCompleted: stats.reload()

    Flickable {
        id: scroller
        objectName: "statsScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(720, scroller.width - 32)
            x: (scroller.width - width) / 2
            y: 16
            spacing: 12

            HalvexSegmentedButton {
                objectName: "statsPeriods"
                Layout.fillWidth: true
                model: page.periodLabels
                currentIndex: page.periods.indexOf(stats.period)
                onActivated: index => stats.period = page.periods[index]
            }

            BusyIndicator {
                id: loadingIndicator
                objectName: "statsLoading"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 48
                running: stats.loading && !pull.busy
                visible: running
            }

            // Quota card.
            HalvexCard {
                objectName: "statsQuotaCard"
                Layout.fillWidth: true
                visible: !loadingIndicator.visible
                implicitHeight: quota.implicitHeight + 32
                ColumnLayout {
                    id: quota
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 10
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        HalvexIcon {
                            folder: "screens/stats/icons"
                            iconName: "data-saver"
                            color: Theme.primary
                        }
                        Label {
                            Layout.fillWidth: true
                            text: L10n.statsUsageTitle
                            color: Theme.onSurface
                            font.family: Theme.fontFamily
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                        }
                        Rectangle {
                            objectName: "statsUnlimitedBadge"
                            visible: !stats.limited
                            implicitWidth: unlimitedText.implicitWidth + 16
                            implicitHeight: unlimitedText.implicitHeight + 6
                            radius: height / 2
                            color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12)
                            Label {
                                id: unlimitedText
                                anchors.centerIn: parent
                                text: L10n.statsUnlimited
                                color: Theme.primaryText
                                font.family: Theme.fontFamily
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Label {
                            objectName: "statsTotal"
                            text: stats.totalText
                            color: Theme.onSurface
                            font.family: Theme.fontFamily
                            font.pixelSize: 30
                            font.bold: true
                        }
                        Label {
                            objectName: "statsTotalOf"
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignBaseline
                            text: stats.limited ? L10n.statsUsedOf(stats.limitText)
                                                : L10n.statsUsedInPeriod(page.periodLabels[page.periods.indexOf(stats.period)])
                            elide: Text.ElideRight
                            color: Theme.onSurfaceVariant
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                        }
                    }
                    Rectangle {
                        objectName: "statsQuotaBar"
                        property real fraction: stats.fraction
                        property color fill: stats.warning ? page.orange : Theme.primary
                        Layout.fillWidth: true
                        visible: stats.limited
                        implicitHeight: 8
                        radius: 4
                        color: Qt.rgba(fill.r, fill.g, fill.b, 0.18)
                        Rectangle {
                            anchors.left: parent.left
                            width: parent.width * parent.fraction
                            height: parent.height
                            radius: 4
                            color: parent.fill
                        }
                    }
                    Label {
                        objectName: "statsRemaining"
                        visible: stats.limited
                        text: L10n.statsRemaining(stats.remainingText)
                        color: stats.warning ? Theme.warningText : Theme.onSurfaceVariant
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.weight: stats.warning ? Font.DemiBold : Font.Normal
                    }
                    RowLayout {
                        visible: stats.plan.length > 0
                        spacing: 8
                        HalvexIcon {
                            folder: "screens/stats/icons"
                            iconName: "premium"
                            size: 18
                            color: Theme.onSurfaceVariant
                        }
                        Label {
                            objectName: "statsPlan"
                            text: stats.plan.toUpperCase()
                            color: Theme.onSurfaceVariant
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }

            // Traffic chart card.
            HalvexCard {
                objectName: "statsChartCard"
                Layout.fillWidth: true
                visible: !loadingIndicator.visible
                implicitHeight: chartColumn.implicitHeight + 32
                ColumnLayout {
                    id: chartColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12
                    Label {
                        Layout.fillWidth: true
                        text: L10n.statsSparklineTitle
                        color: Theme.onSurface
                        font.family: Theme.fontFamily
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                    }
                    Label {
                        objectName: "statsChartNoData"
                        Layout.fillWidth: true
                        visible: stats.points.length === 0
                        text: L10n.statsNoData
                        wrapMode: Text.Wrap
                        color: Theme.onSurfaceVariant
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                    }
                    UsageChart {
                        id: chart
                        Layout.fillWidth: true
                        visible: stats.points.length > 0
                        values: stats.points
                        texts: stats.pointTexts
                        color: Theme.primary
                        highlightColor: Qt.darker(Theme.primary, 1.35)
                    }
                }
            }

            // Per-server card.
            HalvexCard {
                objectName: "statsNodesCard"
                Layout.fillWidth: true
                visible: !loadingIndicator.visible
                implicitHeight: nodesColumn.implicitHeight + 32
                ColumnLayout {
                    id: nodesColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12
                    RowLayout {
                        spacing: 10
                        HalvexIcon {
                            folder: "screens/stats/icons"
                            iconName: "server"
                            color: Theme.primary
                        }
                        Label {
                            text: L10n.statsByNodeTitle
                            color: Theme.onSurface
                            font.family: Theme.fontFamily
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                        }
                    }
                    Label {
                        objectName: "statsNodesNoData"
                        Layout.fillWidth: true
                        visible: stats.rows.count === 0
                        text: L10n.statsNoData
                        wrapMode: Text.Wrap
                        color: Theme.onSurfaceVariant
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                    }
                    Repeater {
                        objectName: "statsNodes"
                        model: stats.rows
                        ColumnLayout {
                            id: node
                            required property string label
                            required property string bytesText
                            required property real fraction
                            required property int index
                            objectName: "statsNode" + index
                            Layout.fillWidth: true
                            spacing: 6
                            RowLayout {
                                Layout.fillWidth: true
                                Label {
                                    objectName: "statsNodeLabel"
                                    Layout.fillWidth: true
                                    text: node.label
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    color: Theme.onSurface
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                }
                                Label {
                                    objectName: "statsNodeBytes"
                                    text: node.bytesText
                                    color: Theme.onSurfaceVariant
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 13
                                }
                            }
                            Rectangle {
                                objectName: "statsNodeBar"
                                readonly property real fraction: node.fraction
                                Layout.fillWidth: true
                                implicitHeight: 4
                                radius: 2
                                color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.15)
                                Rectangle {
                                    anchors.left: parent.left
                                    width: parent.width * parent.fraction
                                    height: parent.height
                                    radius: 2
                                    color: Theme.primary
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // Pulling down reloads; the indicator spins until the new load ends.
    PullToReload {
        id: pull
        flickable: scroller
        busy: stats.loading && armedReload
        property bool armedReload: false
        onReloadRequested: {
            armedReload = true
            stats.reload()
        }
        Connections {
            target: stats
            function onReloaded() { pull.armedReload = false }
        }
    }
}
