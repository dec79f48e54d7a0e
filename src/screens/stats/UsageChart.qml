// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import Halvex

// The traffic bars, 80 high, with the date and bytes of the bar under the
// pointer (or, with keyboard focus, of the bar chosen with the arrow keys)
// in a tooltip. Screen readers hear a summary, then the chosen bar.
Control {
    id: chartItem
    objectName: "statsChart"

    property alias values: bars.values
    property var texts: []
    property alias color: bars.color
    property alias highlightColor: bars.highlightColor
    // The bar pointed at or chosen; -1 for none.
    property int current: -1
    readonly property string currentText: current >= 0 && current < texts.length ? texts[current] : ""

    implicitHeight: 80
    // A Control, so that focus from Tab shows the focus ring.
    focusPolicy: Qt.TabFocus
    padding: 0

    Accessible.role: Accessible.Chart
    Accessible.name: L10n.statsSparklineTitle
    Accessible.description: currentText.length > 0 ? currentText
                            : texts.length > 0 ? L10n.statsChartSummary(texts.length, texts[0], texts[texts.length - 1])
                                               : L10n.statsNoData
    Accessible.focusable: true

    onValuesChanged: current = -1
    onActiveFocusChanged: {
        if (activeFocus && current < 0 && bars.count > 0)
            current = bars.count - 1
        else if (!activeFocus && !hover.containsMouse)
            current = -1
    }

    UsageBarChart {
        id: bars
        objectName: "statsBars"
        anchors.fill: parent
        highlighted: chartItem.current
    }

    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        onPositionChanged: mouse => chartItem.current = bars.slotAt(mouse.x)
        onExited: if (!chartItem.activeFocus) chartItem.current = -1
    }

    Keys.onLeftPressed: step(-1)
    Keys.onRightPressed: step(1)

    function step(delta) {
        if (bars.count === 0)
            return
        current = Math.max(0, Math.min(bars.count - 1, (current < 0 ? bars.count - 1 : current + delta)))
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: -4
        visible: chartItem.activeFocus
        color: "transparent"
        border.width: 2
        border.color: Theme.primary
        radius: 6
    }

    ToolTip {
        objectName: "statsChartTip"
        parent: chartItem
        visible: chartItem.currentText.length > 0
        text: chartItem.currentText
        readonly property point anchor: bars.barTop(chartItem.current)
        x: Math.max(0, Math.min(chartItem.width - width, anchor.x - width / 2))
        y: -height - 6
        delay: 0
        timeout: -1
    }
}
