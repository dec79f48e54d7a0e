// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The setup assistant over the whole window: five questions and a summary.
// Nothing is applied before the finish button; the close button leaves
// without applying or storing anything.
Popup {
    id: wizard
    objectName: "setupWizard"

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    padding: 0
    closePolicy: Popup.NoAutoClose

    readonly property var controller: SetupWizardController

    // Opens a fresh run: first page, no answers.
    function show() {
        controller.start()
    }

    // Shown exactly while a run is active, also when this page is built
    // anew in the middle of a run.
    function follow() {
        if (!parent)
            return
        if (controller.active && !visible)
            open()
        else if (!controller.active && visible)
            close()
    }
    // A page built inside a new screen gets its overlay once in the window.
    Component.onCompleted: follow()
    onParentChanged: follow()
    Connections {
        target: wizard.controller
        function onChanged() { wizard.follow() }
    }

    background: Rectangle { color: Theme.windowBackground }

    // The pages exist only while the wizard is shown.
    contentItem: Loader {
        active: wizard.visible
        sourceComponent: pagesComponent
    }

    Component {
        id: pagesComponent
    ColumnLayout {
        spacing: 0

        // Top bar.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 8
            ToolButton {
                objectName: "wizardClose"
                Accessible.name: L10n.close
                implicitWidth: 40
                implicitHeight: 40
                icon.source: "image://icon/screens/main/icons/close.svg"
                icon.color: Theme.onSurface
                onClicked: wizard.controller.dismiss()
            }
            Label {
                Layout.fillWidth: true
                text: L10n.wizardTitle
                font.pixelSize: 18
                font.bold: true
                color: Theme.onSurface
                elide: Text.ElideRight
            }
        }

        // Progress.
        Rectangle {
            objectName: "wizardProgress"
            readonly property real fraction: (controller.step + 1) / controller.stepCount
            Layout.fillWidth: true
            implicitHeight: 3
            color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.15)
            Rectangle {
                height: parent.height
                width: parent.width * parent.fraction
                color: Theme.primary
                Behavior on width { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
            }
        }

        // The page, centred in a readable column.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            Flickable {
                id: pageArea
                anchors.fill: parent
                contentHeight: pageColumn.implicitHeight + 32
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: pageColumn
                    objectName: "wizardPage"
                    width: Math.min(pageArea.width - 48, 560)
                    x: (pageArea.width - width) / 2
                    y: 16
                    spacing: 12

                    // Slides in from the side on each page change.
                    transform: Translate { id: slide }
                    NumberAnimation {
                        id: slideIn
                        target: slide
                        property: "x"
                        from: 40
                        to: 0
                        duration: 220
                        easing.type: Easing.OutCubic
                    }
                    NumberAnimation {
                        id: fadeIn
                        target: pageColumn
                        property: "opacity"
                        from: 0
                        to: 1
                        duration: 220
                        easing.type: Easing.OutCubic
                    }
                    Connections {
                        target: controller
                        property int shownStep: 0
                        function onStepChanged() {
                            if (controller.step === shownStep)
                                return
                            shownStep = controller.step
                            slideIn.restart()
                            fadeIn.restart()
                            pageArea.contentY = 0
                        }
                    }

                    Label {
                        objectName: "wizardStepLine"
                        visible: controller.onQuestion
                        text: L10n.wizardStep(controller.step + 1, controller.questionCount)
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 13
                    }

                    // Done page: the large check mark.
                    HalvexIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: !controller.onQuestion
                        iconName: "check-circle"
                        size: 72
                        color: Theme.primary
                    }

                    Label {
                        objectName: "wizardPageTitle"
                        width: parent.width
                        horizontalAlignment: controller.onQuestion ? Text.AlignLeft : Text.AlignHCenter
                        text: L10n[controller.page.titleKey]
                        wrapMode: Text.Wrap
                        font.pixelSize: 22
                        font.bold: true
                        color: Theme.onSurface
                    }
                    Label {
                        width: parent.width
                        horizontalAlignment: controller.onQuestion ? Text.AlignLeft : Text.AlignHCenter
                        text: L10n[controller.page.bodyKey]
                        wrapMode: Text.Wrap
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 14
                    }

                    Item { width: 1; height: 4 }

                    Repeater {
                        model: controller.page.choices
                        WizardChoiceTile {
                            objectName: "wizardChoice-" + index
                            required property var modelData
                            required property int index
                            width: pageColumn.width
                            label: L10n[modelData.textKey]
                            hint: modelData.hintKey.length > 0 ? L10n[modelData.hintKey] : ""
                            chosen: controller.answer !== undefined && controller.answer === modelData.value
                            onClicked: controller.choose(modelData.value)
                        }
                    }

                    // Done page: what will be applied.
                    Rectangle {
                        objectName: "wizardSummary"
                        width: parent.width
                        visible: !controller.onQuestion
                        height: summaryColumn.height + 24
                        radius: 12
                        color: "transparent"
                        border.width: 1
                        border.color: Theme.outlineVariant

                        Column {
                            id: summaryColumn
                            x: 12
                            y: 12
                            width: parent.width - 24
                            spacing: 10

                            Label {
                                objectName: "wizardSummaryEmpty"
                                width: parent.width
                                visible: controller.summary.length === 0
                                text: L10n.wizardDoneBody
                                wrapMode: Text.Wrap
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 12
                            }
                            Repeater {
                                model: controller.summary
                                RowLayout {
                                    required property var modelData
                                    width: summaryColumn.width
                                    spacing: 10
                                    HalvexIcon {
                                        Layout.alignment: Qt.AlignTop
                                        iconName: modelData.icon
                                        size: 20
                                        color: Theme.onSurfaceVariant
                                    }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 2
                                        Label {
                                            Layout.fillWidth: true
                                            text: L10n[modelData.titleKey]
                                            wrapMode: Text.Wrap
                                            color: Theme.onSurfaceVariant
                                            font.pixelSize: 12
                                        }
                                        Label {
                                            Layout.fillWidth: true
                                            text: L10n[modelData.answerKey]
                                            wrapMode: Text.Wrap
                                            color: Theme.primaryText
                                            font.bold: true
                                        }
                                    }
                                }
                            }
                        }
                    }

                    Item { width: 1; height: 4 }
                    HalvexFilledButton {
                        objectName: "wizardFinish"
                        width: parent.width
                        visible: !controller.onQuestion
                        enabled: !controller.finishing
                        text: L10n.wizardFinish
                        onClicked: controller.finish()
                    }
                }
            }
        }

        // Navigation, on the question pages only.
        RowLayout {
            Layout.fillWidth: true
            Layout.maximumWidth: 560 + 48
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 16
            visible: controller.onQuestion
            spacing: 8

            Button {
                objectName: "wizardBack"
                flat: true
                font.capitalization: Font.MixedCase
                visible: controller.canGoBack
                text: L10n.wizardBack
                onClicked: controller.back()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "wizardSkip"
                flat: true
                font.capitalization: Font.MixedCase
                text: L10n.wizardSkip
                onClicked: controller.skip()
            }
            HalvexFilledButton {
                objectName: "wizardNext"
                enabled: controller.canGoNext
                text: L10n.wizardNext
                onClicked: controller.next()
            }
        }
    }
    }
}
