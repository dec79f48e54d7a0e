// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// What the user connects through: exit, city, protocol, ping and whether
// the server keeps logs.
Rectangle {
    id: card
    objectName: "trustCard"

    // The selected configuration: whether there is one, its server and
    // its transport.
    property bool hasConfig: false
    property string server
    property string transport
    property var latency: undefined
    // { countryCode, cityName, trafficLogEnabled } of the server, or null.
    property var location: null

    readonly property bool russian: L10n.languageCode === "ru"

    function tr(en, ru) { return russian ? ru : en }

    implicitWidth: 360
    implicitHeight: rows.implicitHeight + 24
    radius: 12
    color: Theme.cardColor
    border.color: Theme.cardBorder

    component Row: RowLayout {
        property string label
        property string value
        property color valueColor: Theme.onSurface
        Layout.fillWidth: true
        spacing: 8
        Label {
            Layout.preferredWidth: 104
            text: parent.label
            color: Theme.onSurfaceVariant
            elide: Text.ElideRight
        }
        Label {
            Layout.fillWidth: true
            text: parent.value
            color: parent.valueColor
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    ColumnLayout {
        id: rows
        anchors.fill: parent
        anchors.margins: 12
        spacing: 6

        Row {
            objectName: "trustExit"
            label: card.tr("Exit", "Выход")
            value: card.hasConfig ? SessionFormat.exitText(card.location ? card.location.countryCode : "",
                                                           card.server) : ""
        }
        Row {
            objectName: "trustCity"
            visible: !!card.location && card.location.cityName.length > 0
            label: card.tr("City", "Город")
            value: card.location ? card.location.cityName : ""
        }
        Row {
            objectName: "trustProtocol"
            label: card.tr("Protocol", "Протокол")
            value: card.hasConfig ? card.transport + " · " + card.tr("adaptive", "адаптивный") : ""
        }
        Row {
            objectName: "trustPing"
            readonly property int level: SessionFormat.pingLevel(card.latency)
            label: card.tr("Ping", "Пинг")
            value: SessionFormat.pingText(card.latency, card.russian)
            valueColor: level === SessionFormat.Pending ? Theme.onSurfaceVariant
                      : level === SessionFormat.Failed ? Theme.errorText
                      : level === SessionFormat.Slow ? Theme.stateFairText : Theme.stateGoodText
        }
        Row {
            objectName: "trustLogs"
            readonly property bool kept: !!card.location && card.location.trafficLogEnabled === true
            label: card.tr("Server logs", "Логи сервера")
            value: kept ? card.tr("kept", "ведутся") : card.tr("no logs", "не ведём")
            valueColor: kept ? Theme.errorText : Theme.stateGoodText
        }
    }
}
