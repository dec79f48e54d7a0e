// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// One country of the catalogue: tapping the header picks the country; on a
// paid plan a country of several servers expands into its server rows.
// A screen reader reads the header as one choice (the country's name, its
// servers and ping), selected while the whole country is the location, and
// the expand button as expandable.
Rectangle {
    id: card
    objectName: "countryCard_" + countryCode

    property string countryCode
    property int countryNodeCount: 0
    property int countryBestScore: 0
    property LocationServerModel countryServers
    property bool wholeCountrySelected: false
    // The selected server id in this country, or "".
    property string selectedServer: ""
    property bool expandable: false
    property bool expanded: false
    // Milliseconds, or -2 when no server of the country has a result.
    property int countryBestPing: -2
    readonly property bool highlighted: wholeCountrySelected || selectedServer.length > 0
    readonly property bool ru: L10n.languageCode === "ru"
    readonly property string countryName: CountryNames.displayName(countryCode)
    readonly property string nodesText: countryNodeCount + " " + L10n.pick("узлов", "nodes")

    signal tapped()
    signal toggled()
    // The server's title is its label in messages.
    signal serverPicked(string serverId, string city, string title)

    implicitHeight: column.implicitHeight
    radius: 12
    color: highlighted ? Qt.rgba(Theme.stateGood.r, Theme.stateGood.g, Theme.stateGood.b, 0.08) : Theme.cardColor
    border.width: highlighted ? 1.5 : 1
    border.color: highlighted ? Theme.stateGood : Theme.cardBorder

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            ItemDelegate {
                objectName: "countryHeader_" + card.countryCode
                Accessible.name: card.countryName
                Accessible.description: card.countryBestPing < 0 ? card.nodesText
                                        : card.nodesText + L10n.listSeparator
                                          + LocationPresentation.pingText(card.countryBestPing, card.ru)
                Accessible.selectable: true
                Accessible.selected: card.wholeCountrySelected
                Layout.fillWidth: true
                focusPolicy: Qt.StrongFocus
                padding: 12
                background: Item {}
                onClicked: card.tapped()

                contentItem: RowLayout {
                    spacing: 10
                    CountryFlag {
                        code: card.countryCode.toUpperCase()
                        Layout.preferredWidth: 26
                        Layout.preferredHeight: 18
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 3
                        RowLayout {
                            spacing: 6
                            Label {
                                objectName: "countryName_" + card.countryCode
                                Accessible.ignored: true
                                Layout.fillWidth: true
                                // Whole pixels: the layout rounds the width it
                                // gives, and a fraction less than the text
                                // needs elides it ("Швейцар…" for 88.3 given 88).
                                Layout.maximumWidth: Math.ceil(implicitWidth)
                                text: card.countryName
                                color: Theme.onSurface
                                font.family: Theme.fontFamily
                                font.pixelSize: 15
                                font.bold: true
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Label {
                                objectName: "countryCode_" + card.countryCode
                                Accessible.ignored: true
                                text: card.countryCode.toUpperCase()
                                color: Theme.onSurfaceVariant
                                font.family: Theme.fontFamily
                                font.pixelSize: 11
                            }
                            Item { Layout.fillWidth: true }
                        }
                        RowLayout {
                            spacing: 6
                            ScoreDot {
                                objectName: "countryScore_" + card.countryCode
                                score: card.countryBestScore
                            }
                            Label {
                                objectName: "countryNodes_" + card.countryCode
                                Accessible.ignored: true
                                text: card.nodesText
                                color: Theme.onSurfaceVariant
                                font.family: Theme.fontFamily
                                font.pixelSize: 12
                            }
                            PingChip {
                                objectName: "countryPing_" + card.countryCode
                                visible: card.countryBestPing >= 0
                                milliseconds: card.countryBestPing
                            }
                        }
                    }
                    RoutesIcon {
                        objectName: "countryCheck_" + card.countryCode
                        visible: card.wholeCountrySelected
                        iconName: "check"
                        color: Theme.stateGood
                    }
                }
            }

            ToolButton {
                objectName: "countryExpand_" + card.countryCode
                // Expandable and expanded for a screen reader.
                readonly property bool expanded: card.expanded
                Accessible.name: L10n.serversOfCountry(card.countryName)
                visible: card.expandable
                onClicked: card.toggled()
                contentItem: RoutesIcon {
                    iconName: card.expanded ? "expand-less" : "expand-more"
                    color: Theme.onSurfaceVariant
                }
            }
            Item {
                visible: !card.expandable
                implicitWidth: 8
            }
        }

        Repeater {
            model: card.expandable && card.expanded ? card.countryServers : null

            LocationServerRow {
                Layout.fillWidth: true
                countryCode: card.countryCode
                selected: card.selectedServer === serverId
                onPicked: card.serverPicked(serverId, city, hostname.length > 0 ? hostname : host)
            }
        }
    }
}
