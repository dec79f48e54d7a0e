// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The user's tickets, newest as the server orders them. Loads on opening
// and again whenever it is back on top (a thread closed), or when pulled
// down; a row opens its thread.
SupportPage {
    id: page
    objectName: "supportTicketsScreen"

    // Emitted when the list leaves the stack.
    signal dismissed()

    title: L10n.myTickets

    StackView.onActivated: tickets.reload()
    StackView.onRemoved: page.dismissed()

    Component {
        id: threadComponent
        TicketThreadScreen {}
    }

    SupportTicketList {
        id: tickets
    }

    BusyIndicator {
        objectName: "ticketsLoading"
        anchors.centerIn: parent
        running: tickets.loading && !tickets.loaded
        visible: running
    }

    ListView {
        id: list
        objectName: "ticketsList"
        anchors.fill: parent
        anchors.margins: 16
        visible: tickets.loaded
        spacing: 8
        model: tickets.failed ? null : tickets.tickets
        boundsBehavior: Flickable.DragOverBounds
        // Pullable even when the list is short or empty.
        flickableDirection: Flickable.VerticalFlick
        clip: true

        delegate: TicketRow {
            required property int index
            objectName: "ticketRow" + index
            width: list.width
            age: TicketAgeText.of(updatedAt)
            onClicked: {
                const view = page.StackView.view
                if (view)
                    view.push(threadComponent, { ticketId: ticketId })
            }
        }
    }

    TicketLoadError {
        objectName: "ticketsError"
        anchors.centerIn: parent
        visible: tickets.loaded && tickets.failed
        text: L10n.ticketsListError
    }

    TicketLoadError {
        objectName: "ticketsEmptyView"
        anchors.centerIn: parent
        visible: tickets.loaded && !tickets.failed && tickets.tickets.count === 0
        iconName: "forum"
        iconColor: Theme.onSurfaceVariant
        text: L10n.ticketsEmpty
    }

    PullToReload {
        flickable: list
        busy: tickets.loading && tickets.loaded
        onReloadRequested: tickets.reload()
    }

    // A screen reader reads a row as one control: the subject, then the
    // number, status and age.
    component TicketRow: ItemDelegate {
        id: row
        required property string ticketId
        // Whole numbers; a real holds the server's 64-bit ones exactly to 2^53.
        required property real number
        required property string subject
        required property string status
        required property date updatedAt
        property string age
        readonly property string numberText: "#" + number
        readonly property string title: subject.length > 0 ? subject : numberText

        Accessible.name: title
        Accessible.description: numberText + L10n.listSeparator + statusChip.label
                                + (age.length > 0 ? L10n.listSeparator + age : "")

        padding: 12
        background: Rectangle {
            radius: Theme.cardRadius
            color: row.down ? Qt.darker(Theme.cardColor, 1.05) : Theme.cardColor
            border.width: Theme.cardBorderWidth
            border.color: Theme.cardBorder
        }

        contentItem: RowLayout {
            spacing: 12
            Rectangle {
                Layout.alignment: Qt.AlignVCenter
                width: 44
                height: 44
                radius: 22
                color: Theme.primaryContainer
                Label {
                    anchors.centerIn: parent
                    Accessible.ignored: true
                    text: row.numberText
                    color: Theme.onPrimaryContainerText
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                Label {
                    objectName: "ticketSubject"
                    Accessible.ignored: true
                    Layout.fillWidth: true
                    text: row.title
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    color: Theme.onSurface
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                TicketStatusChip {
                    id: statusChip
                    status: row.status
                    spoken: false
                }
            }
            Label {
                objectName: "ticketAge"
                Accessible.ignored: true
                Layout.alignment: Qt.AlignVCenter
                visible: text.length > 0
                text: row.age
                color: Theme.onSurfaceVariant
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
        }
    }
}
