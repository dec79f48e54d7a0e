// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The exit location: Auto, or a country (the server picks a fast node
// there), or on a paid plan one server of an expanded country. Pings are
// measured only on demand and last as long as the view.
Flickable {
    id: view
    objectName: "locationsView"

    signal message(string text)

    readonly property bool ru: L10n.languageCode === "ru"

    contentWidth: width
    contentHeight: column.implicitHeight + 16
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar {}

    LocationsViewModel {
        id: locations
        objectName: "locationsModel"
        account: App.account
        tunnel: App.tunnel
        onAppliedOnConnect: label => view.message(label + " — "
                                                  + L10n.pick("применится при подключении", "applies on connect"))
    }

    ColumnLayout {
        id: column
        width: view.width
        spacing: 10

        LocationAutoCard {
            objectName: "autoCard"
            Layout.fillWidth: true
            selected: locations.autoSelected
            onTapped: locations.chooseAuto(L10n.pick("Авто", "Auto"))
        }

        Label {
            objectName: "locationsHint"
            Layout.fillWidth: true
            text: L10n.pick("Тап по стране — подберём быстрый сервер сами. Разверни страну, чтобы выбрать сервер вручную",
                            "Tap a country — we pick a fast server. Expand to choose one manually")
                  + (locations.paidPlan ? "" : L10n.pick(" (нужен Pro)", " (Pro)")) + "."
            color: Theme.onSurfaceVariant
            font.family: Theme.fontFamily
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        HalvexOutlinedButton {
            id: pingButton
            objectName: "refreshPingsButton"
            Layout.alignment: Qt.AlignLeft
            enabled: !locations.pinging
            text: locations.pinging ? L10n.pick("Пингуем…", "Pinging…") : L10n.pick("Обновить пинги", "Refresh pings")
            onClicked: locations.refreshPings()
            contentItem: RowLayout {
                spacing: 8
                Item {
                    implicitWidth: 18
                    implicitHeight: 18
                    BusyIndicator {
                        anchors.fill: parent
                        visible: locations.pinging
                        running: visible
                        padding: 0
                    }
                    RoutesIcon {
                        anchors.centerIn: parent
                        visible: !locations.pinging
                        iconName: "speed"
                        size: 18
                        color: Theme.outlinedButtonForeground
                    }
                }
                Text {
                    text: pingButton.text
                    font: pingButton.font
                    color: Theme.outlinedButtonForeground
                    opacity: pingButton.enabled ? 1 : 0.38
                }
            }
        }

        BusyIndicator {
            objectName: "locationsLoading"
            Layout.alignment: Qt.AlignHCenter
            visible: locations.loadState === LocationsViewModel.Loading
            running: visible
        }

        ColumnLayout {
            objectName: "locationsError"
            Layout.alignment: Qt.AlignHCenter
            visible: locations.loadState === LocationsViewModel.Failed
            spacing: 4
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: L10n.pick("Не удалось загрузить локации", "Couldn’t load locations")
                color: Theme.onSurface
                font.family: Theme.fontFamily
            }
            HalvexTextButton {
                objectName: "locationsRetry"
                Layout.alignment: Qt.AlignHCenter
                text: L10n.pick("Повторить", "Retry")
                onClicked: locations.retry()
            }
        }

        Label {
            objectName: "locationsEmpty"
            Layout.alignment: Qt.AlignHCenter
            visible: locations.loadState === LocationsViewModel.Ready && locations.countries.count === 0
            text: L10n.pick("Список локаций пуст", "No locations yet")
            color: Theme.onSurfaceVariant
            font.family: Theme.fontFamily
        }

        Repeater {
            model: locations.loadState === LocationsViewModel.Ready ? locations.countries : null

            LocationCountryCard {
                required property string code
                required property int nodeCount
                required property int bestScore
                required property int serverCount
                required property int bestPing
                required property LocationServerModel servers
                Layout.fillWidth: true
                countryCode: code
                countryNodeCount: nodeCount
                countryBestScore: bestScore
                countryServers: servers
                wholeCountrySelected: locations.wholeCountry.length > 0 && locations.wholeCountry === code
                selectedServer: locations.selectedCountry === code ? locations.selectedServer : ""
                expandable: locations.paidPlan && serverCount > 1
                expanded: locations.expanded.indexOf(code) >= 0
                countryBestPing: bestPing
                onTapped: locations.chooseCountry(code)
                onServerPicked: (serverId, city, title) => locations.chooseServer(code, city, serverId, title)
                onToggled: locations.toggleExpanded(code)
            }
        }
    }
}
