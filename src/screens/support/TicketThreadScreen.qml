// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// One ticket's conversation: a header, the messages as bubbles (the
// user's on the right), and under them a reply composer, or a notice when
// the ticket is closed. Pulling down reloads.
SupportPage {
    id: page
    objectName: "ticketThreadScreen"

    property string ticketId

    title: L10n.myTickets

    Component.onCompleted: conversation.reload()

    SupportTicketConversation {
        id: conversation
        ticketId: page.ticketId
        onReplyPosted: reply.clear()
        onReplyFailed: snackbar.show(L10n.ticketSendFailed)
    }

    function send() {
        conversation.send(reply.text)
    }

    BusyIndicator {
        objectName: "threadLoading"
        anchors.centerIn: parent
        running: conversation.loading && !conversation.loaded
        visible: running
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: conversation.loaded

        ListView {
            id: messages
            objectName: "threadMessages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            topMargin: 16
            bottomMargin: 16
            leftMargin: 16
            rightMargin: 16
            boundsBehavior: Flickable.DragOverBounds
            flickableDirection: Flickable.VerticalFlick
            model: conversation.failed ? null : conversation.messages

            header: Column {
                width: messages.width - 32
                visible: !conversation.failed
                height: visible ? implicitHeight + 8 : 0
                spacing: 8
                Label {
                    objectName: "threadHeaderTitle"
                    width: parent.width
                    text: "#" + conversation.ticketNumber + " — " + conversation.ticketSubject
                    wrapMode: Text.Wrap
                    color: Theme.onSurface
                    font.family: Theme.fontFamily
                    font.pixelSize: 17
                    font.weight: Font.Bold
                }
                TicketStatusChip {
                    objectName: "threadStatus"
                    status: conversation.ticketStatus
                }
                HalvexDivider { width: parent.width }
                Label {
                    objectName: "threadEmpty"
                    width: parent.width
                    visible: conversation.messages.count === 0
                    horizontalAlignment: Text.AlignHCenter
                    text: L10n.ticketsEmpty
                    color: Theme.onSurfaceVariant
                    font.family: Theme.fontFamily
                }
            }

            delegate: MessageBubble {
                required property int index
                objectName: "threadMessage" + index
                width: messages.width - 32
                maxWidth: page.width * 0.82
            }
        }

        Rectangle {
            objectName: "threadClosedNotice"
            Layout.fillWidth: true
            visible: !conversation.failed && conversation.closed
            implicitHeight: closedText.implicitHeight + 28
            color: Theme.fieldFill
            Label {
                id: closedText
                anchors.fill: parent
                anchors.margins: 14
                text: L10n.ticketClosedNotice
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
                font.family: Theme.fontFamily
            }
        }

        RowLayout {
            objectName: "threadComposer"
            Layout.fillWidth: true
            Layout.margins: 12
            visible: !conversation.failed && !conversation.closed
            spacing: 8

            ScrollView {
                Layout.fillWidth: true
                // One to five lines.
                Layout.preferredHeight: Math.min(reply.implicitHeight, replyMetrics.height * 5 + 28)
                TextArea {
                    id: reply
                    objectName: "threadReply"
                    readonly property int maxLength: 5000
                    enabled: !conversation.sending
                    placeholderText: L10n.ticketReplyHint
                    Accessible.name: L10n.ticketReplyLabel
                    wrapMode: TextEdit.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    color: Theme.onSurface
                    placeholderTextColor: Theme.onSurfaceVariant
                    onTextChanged: {
                        if (text.length > maxLength)
                            remove(maxLength, text.length)
                    }
                    background: Rectangle {
                        radius: Theme.fieldRadius
                        color: Theme.fieldFill
                        border.width: reply.activeFocus ? Theme.fieldFocusedBorderWidth : 1
                        border.color: reply.activeFocus ? Theme.fieldFocusedBorder : Theme.fieldEnabledBorder
                    }
                    FontMetrics {
                        id: replyMetrics
                        font: reply.font
                    }
                }
            }

            HalvexFilledButton {
                objectName: "threadSend"
                enabled: !conversation.sending
                text: conversation.sending ? "" : L10n.ticketSend
                // The text gives way to the progress while sending; the
                // name stays.
                Accessible.name: L10n.ticketSend
                onClicked: page.send()
                BusyIndicator {
                    objectName: "threadSendProgress"
                    Accessible.ignored: true
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    running: conversation.sending
                    visible: running
                }
            }
        }
    }

    TicketLoadError {
        objectName: "threadError"
        anchors.centerIn: parent
        visible: conversation.loaded && conversation.failed
        text: L10n.ticketsListError
    }

    PullToReload {
        flickable: messages
        busy: conversation.loading && conversation.loaded
        onReloadRequested: conversation.reload()
    }

    component MessageBubble: Item {
        id: bubble
        required property string body
        required property date createdAt
        required property bool isUser
        required property bool isSystem
        property real maxWidth: 400
        readonly property bool mine: isUser
        readonly property bool system: isSystem

        implicitHeight: box.height

        Rectangle {
            id: box
            objectName: "bubbleBox"
            width: Math.min(bubble.maxWidth, bubble.width, content.implicitWidth + 24)
            height: content.implicitHeight + 20
            x: bubble.mine ? bubble.width - width : 0
            radius: 14
            color: bubble.mine ? Theme.primaryContainer
                   : bubble.system ? Theme.fieldFill
                   : Theme.secondaryContainer

            readonly property color ink: bubble.mine ? Theme.onPrimaryContainerText
                                         : bubble.system ? Theme.onSurfaceVariant
                                         : Theme.onSecondaryContainerText

            Column {
                id: content
                x: 12
                y: 10
                width: box.width - 24
                spacing: 4
                Label {
                    objectName: "bubbleAuthor"
                    text: bubble.mine ? L10n.ticketAuthorYou
                          : bubble.system ? L10n.ticketAuthorSystem
                          : L10n.ticketAuthorSupport
                    color: box.ink
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    font.weight: Font.Bold
                }
                Label {
                    objectName: "bubbleBody"
                    width: Math.min(implicitWidth, bubble.maxWidth - 24)
                    text: bubble.body
                    wrapMode: Text.Wrap
                    color: box.ink
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                }
                Label {
                    visible: text.length > 0
                    text: TicketAgeText.of(bubble.createdAt)
                    color: box.ink
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                }
            }
        }
    }

    HalvexSnackbar {
        id: snackbar
        objectName: "threadSnackbar"
    }
}
