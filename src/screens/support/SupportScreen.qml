// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The ticket form. The description must hold at least ten characters once
// trimmed; the check shows from the first attempt to submit on. A ticket
// the server took is confirmed in a dialog, and closing it closes the
// form; a refusal leaves the form as it was and says so briefly.
SupportPage {
    id: page
    objectName: "supportScreen"

    // Set by the first press of "Submit": from then on the field says
    // when it is too short.
    property bool validating: false
    readonly property bool descriptionValid: form.descriptionValid(description.text)
    property int ticketNumber: -1

    title: L10n.supportFormTitle

    actions: ToolButton {
        objectName: "supportOpenTickets"
        // The ticket on its way belongs to this form: its confirmation
        // must find the form on top.
        enabled: !form.submitting
        icon.source: "image://icon/screens/support/icons/inbox.svg"
        icon.color: Theme.titleBarForeground
        ToolTip.visible: hovered
        ToolTip.text: L10n.myTickets
        Accessible.name: L10n.myTickets
        onClicked: {
            const view = page.StackView.view
            if (view)
                view.push(ticketsComponent)
        }
    }

    function submit() {
        if (form.submitting)
            return
        validating = true
        if (!descriptionValid)
            return
        form.submit(typeBox.currentIndex, description.text, attachLogs.checked, anonymous.checked)
    }

    Component {
        id: ticketsComponent
        SupportTicketsScreen {}
    }

    SupportFormController {
        id: form
        onSubmitted: (ok, number) => {
            if (!ok) {
                snackbar.show(L10n.supportFailure)
                return
            }
            page.ticketNumber = number === undefined || number === null ? -1 : number
            successDialog.open()
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(640, scroller.width - 32)
            x: (scroller.width - width) / 2
            y: 24
            spacing: 16

            Label {
                Layout.fillWidth: true
                text: L10n.supportFormDesc
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    text: L10n.supportTypeLabel
                    color: Theme.onSurfaceVariant
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
                ComboBox {
                    id: typeBox
                    objectName: "supportType"
                    Accessible.name: L10n.supportTypeLabel
                    Layout.fillWidth: true
                    enabled: !form.submitting
                    // In the order of SupportType.
                    model: [L10n.supportTypeConnection, L10n.supportTypeBilling, L10n.supportTypeOther]
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    text: L10n.supportDescriptionLabel
                    color: Theme.onSurfaceVariant
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
                ScrollView {
                    Layout.fillWidth: true
                    // Five to ten lines.
                    Layout.preferredHeight: Math.min(Math.max(description.implicitHeight,
                                                              description.lineHeight * 5 + 28),
                                                     description.lineHeight * 10 + 28)
                    TextArea {
                        id: description
                        objectName: "supportDescription"
                        readonly property real lineHeight: fontMetrics.height
                        readonly property int maxLength: 5000
                        enabled: !form.submitting
                        placeholderText: L10n.supportDescriptionHint
                        // Named by its label above it, the hint says more.
                        Accessible.name: L10n.supportDescriptionLabel
                        Accessible.description: placeholderText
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
                            border.width: description.activeFocus ? Theme.fieldFocusedBorderWidth : 1
                            border.color: page.validating && !page.descriptionValid ? Theme.error
                                          : description.activeFocus ? Theme.fieldFocusedBorder
                                          : Theme.fieldEnabledBorder
                        }
                        FontMetrics {
                            id: fontMetrics
                            font: description.font
                        }
                    }
                }
                Label {
                    objectName: "supportDescriptionError"
                    Layout.fillWidth: true
                    visible: page.validating && !page.descriptionValid
                    text: L10n.supportDescriptionTooShort
                    wrapMode: Text.Wrap
                    color: Theme.errorText
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
            }

            CheckOption {
                id: attachLogs
                objectName: "supportAttachLogs"
                checked: true
                enabled: !form.submitting
                title: L10n.supportAttachLogs
                detail: L10n.supportAttachLogsDescDesktop
            }

            CheckOption {
                id: anonymous
                objectName: "supportAnonymous"
                checked: false
                enabled: !form.submitting
                title: L10n.supportAnonymous
                detail: L10n.supportAnonymousDesc
            }

            HalvexFilledButton {
                id: submitButton
                objectName: "supportSubmit"
                Layout.fillWidth: true
                enabled: !form.submitting
                text: form.submitting ? L10n.supportSubmitting : L10n.supportSubmit
                onClicked: page.submit()

                // A send icon, or a small progress indicator while sending,
                // before the text.
                contentItem: Item {
                    implicitWidth: submitRow.implicitWidth
                    implicitHeight: submitRow.implicitHeight
                    Row {
                        id: submitRow
                        anchors.centerIn: parent
                        spacing: 8
                        HalvexIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !form.submitting
                            folder: "screens/support/icons"
                            iconName: "send"
                            size: 18
                            color: Theme.filledButtonForeground
                        }
                        BusyIndicator {
                            objectName: "supportSubmitProgress"
                            Accessible.ignored: true
                            anchors.verticalCenter: parent.verticalCenter
                            width: 20
                            height: 20
                            running: form.submitting
                            visible: form.submitting
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: submitButton.text
                            font: submitButton.font
                            color: submitButton.enabled ? Theme.filledButtonForeground
                                                        : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g,
                                                                  Theme.onSurface.b, 0.38)
                        }
                    }
                }
            }
        }
    }

    // A check box and its title and detail; a screen reader reads them as
    // the box's name and description.
    component CheckOption: RowLayout {
        id: option
        property alias checked: box.checked
        property string title
        property string detail
        Layout.fillWidth: true
        spacing: 8
        CheckBox {
            id: box
            objectName: option.objectName + "Box"
            Accessible.name: option.title
            Accessible.description: option.detail
            Layout.alignment: Qt.AlignTop
            enabled: option.enabled
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 12
                Accessible.ignored: true
                text: option.title
                wrapMode: Text.Wrap
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: 15
            }
            Label {
                Layout.fillWidth: true
                Accessible.ignored: true
                text: option.detail
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
        }
    }

    Dialog {
        id: successDialog
        objectName: "supportSuccessDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        modal: true
        title: L10n.supportSuccessTitle
        contentItem: Label {
            objectName: "supportSuccessBody"
            text: page.ticketNumber >= 0 ? L10n.supportSuccessBodyWithNumber(page.ticketNumber)
                                         : L10n.supportSuccessBody
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "supportSuccessClose"
                text: L10n.close
                flat: true
                onClicked: successDialog.close()
            }
        }
        // However the dialog goes, the form goes with it.
        onClosed: page.close()
    }

    HalvexSnackbar {
        id: snackbar
        objectName: "supportSnackbar"
    }
}
