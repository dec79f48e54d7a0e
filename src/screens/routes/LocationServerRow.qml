// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// One server of an expanded country: score, name, city (and a foreign
// jurisdiction), its ping once measured, a check when chosen. A screen
// reader reads the row as one choice, selected while it is the location.
ItemDelegate {
    id: row
    objectName: "serverRow_" + serverId
    focusPolicy: Qt.StrongFocus
    Accessible.name: title
    Accessible.description: ping === -2 ? subtitle
                            : subtitle + L10n.listSeparator + LocationPresentation.pingText(ping, L10n.languageCode === "ru")
    Accessible.selectable: true
    Accessible.selected: selected

    required property string serverId
    required property string city
    required property string host
    required property string hostname
    required property int score
    required property string jurisdiction
    // Milliseconds, -1 failed, -2 not measured (no chip).
    required property int ping
    property string countryCode
    property bool selected: false
    readonly property string title: LocationPresentation.serverTitle(hostname, host)
    readonly property string subtitle: LocationPresentation.serverSubtitle(city, jurisdiction, countryCode,
                                                                          L10n.languageCode === "ru")

    signal picked()

    leftPadding: 20
    rightPadding: 16
    topPadding: 8
    bottomPadding: 8
    background: Item {}
    onClicked: row.picked()

    contentItem: RowLayout {
        spacing: 10
        ScoreDot { score: row.score }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Label {
                objectName: "serverTitle_" + row.serverId
                Accessible.ignored: true
                Layout.fillWidth: true
                text: row.title
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 14
                elide: Text.ElideRight
            }
            Label {
                objectName: "serverSubtitle_" + row.serverId
                Accessible.ignored: true
                Layout.fillWidth: true
                text: row.subtitle
                color: Theme.onSurfaceVariant
                font.family: Theme.fontFamily
                font.pixelSize: 12
                elide: Text.ElideRight
            }
        }
        PingChip {
            objectName: "serverPing_" + row.serverId
            visible: row.ping !== -2
            milliseconds: row.ping
        }
        RoutesIcon {
            objectName: "serverCheck_" + row.serverId
            visible: row.selected
            iconName: "check"
            size: 18
            color: Theme.stateGood
        }
    }
}
