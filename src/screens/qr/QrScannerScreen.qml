// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import QtMultimedia
import Halvex
import Halvex.Scanner

// Reads a Halvex QR code: from the camera when there is one, and always from
// a picture file, the clipboard or the screens. `finished(text)` follows
// once, with the code's text, or with "" when the user leaves without one;
// the screen then closes itself.
Page {
    id: screen
    objectName: "qrScannerScreen"

    // The screen that opened this one: `closeScreen()`.
    property var navigator: null
    // Only a code that signs a device in, not a server's link.
    property bool signInOnly: false
    property bool done: false
    readonly property int cameraStatus: controller.cameraStatus
    readonly property bool showingCamera: cameraStatus === QrScannerController.Active
                                          || cameraStatus === QrScannerController.Starting

    signal finished(string text)

    function finish(text) {
        if (done)
            return
        done = true
        finished(text)
        if (navigator)
            navigator.closeScreen()
    }

    // Closed some other way (Escape, the section going away): no result.
    Component.onDestruction: {
        if (!done) {
            done = true
            finished("")
        }
    }

    QrScannerController {
        id: controller
        objectName: "qrScannerController"
        mode: screen.signInOnly ? QrScannerController.LoginNonce : QrScannerController.Either
        videoSink: videoOutput.videoSink
        onScanned: text => screen.finish(text)
        onNotice: textKey => snackbar.show(L10n[textKey])
    }
    Component.onCompleted: controller.startCamera()

    background: Rectangle {
        color: screen.showingCamera ? "black" : Theme.windowBackground
    }

    header: HalvexTitleBar {
        title: L10n.scanQr
        leading: ToolButton {
            objectName: "qrScannerBack"
            Accessible.name: L10n.backButton
            contentItem: HalvexIcon {
                folder: "screens/qr/icons"
                iconName: "back"
                color: Theme.titleBarForeground
                mirror: screen.mirrored
            }
            onClicked: screen.finish("")
        }
        actions: [
            ToolButton {
                objectName: "qrTorch"
                visible: controller.torchAvailable
                contentItem: HalvexIcon {
                    folder: "screens/qr/icons"
                    iconName: controller.torchOn ? "flash-off" : "flash"
                    color: Theme.titleBarForeground
                }
                ToolTip.text: L10n.scanQrTorch
                // On or off, as a screen reader says it.
                Accessible.name: L10n.scanQrTorch
                Accessible.checkable: true
                Accessible.checked: controller.torchOn
                ToolTip.visible: hovered
                onClicked: controller.toggleTorch()
            },
            ToolButton {
                objectName: "qrSwitchCamera"
                visible: controller.canSwitchCamera
                contentItem: HalvexIcon {
                    folder: "screens/qr/icons"
                    iconName: "camera-switch"
                    color: Theme.titleBarForeground
                }
                ToolTip.text: L10n.scanQrSwitchCamera
                Accessible.name: L10n.scanQrSwitchCamera
                ToolTip.visible: hovered
                onClicked: controller.switchCamera()
            }
        ]
    }

    VideoOutput {
        id: videoOutput
        objectName: "qrVideoOutput"
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectCrop
        visible: screen.cameraStatus === QrScannerController.Active
    }

    // The aiming frame.
    Rectangle {
        objectName: "qrAimFrame"
        visible: screen.cameraStatus === QrScannerController.Active
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -actions.height / 2
        width: 260
        height: 260
        radius: 16
        color: "transparent"
        border.width: 3
        border.color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.7)
    }

    // What the camera area says when it shows no picture.
    ColumnLayout {
        objectName: "qrCameraStatus"
        visible: screen.cameraStatus !== QrScannerController.Active
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -actions.height / 2
        width: Math.min(parent.width - 48, 400)
        spacing: 12

        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            visible: screen.cameraStatus === QrScannerController.Starting
                     || screen.cameraStatus === QrScannerController.Off
            running: visible
        }
        HalvexIcon {
            Layout.alignment: Qt.AlignHCenter
            visible: !screen.showingCamera && screen.cameraStatus !== QrScannerController.Off
            folder: "screens/qr/icons"
            iconName: "camera-off"
            size: 56
            color: Theme.onSurfaceVariant
        }
        Label {
            objectName: "qrCameraStatusText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 15
            color: screen.showingCamera ? "white" : Theme.onSurfaceVariant
            text: {
                switch (screen.cameraStatus) {
                case QrScannerController.NoCamera: return L10n.scanQrNoCamera
                case QrScannerController.Unavailable: return L10n.scanQrCameraUnavailable
                default: return L10n.scanQrCameraStarting
                }
            }
        }
    }

    ColumnLayout {
        id: actions
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        spacing: 12

        Label {
            objectName: "qrScanHint"
            visible: screen.cameraStatus === QrScannerController.Active
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: L10n.scanQrHint
            color: "white"
            style: Text.Raised
            styleColor: "#CC000000"
            font.family: Theme.fontFamily
            font.pixelSize: 15
        }

        Flow {
            objectName: "qrDesktopSources"
            Layout.alignment: Qt.AlignHCenter
            // One centred row where it fits, wrapped where it does not.
            Layout.preferredWidth: Math.min(actions.width, chooseImageButton.implicitWidth
                                            + pasteImageButton.implicitWidth + scanScreenButton.implicitWidth + 2 * spacing)
            spacing: 8

            SourceButton {
                id: chooseImageButton
                objectName: "qrChooseImage"
                text: L10n.scanQrChooseImage
                iconName: "image"
                onClicked: {
                    if (controller.offerFileChooser())
                        imageDialog.open()
                }
            }
            SourceButton {
                id: pasteImageButton
                objectName: "qrPasteImage"
                text: L10n.scanQrPasteImage
                iconName: "paste"
                onClicked: controller.pasteImage()
            }
            SourceButton {
                id: scanScreenButton
                objectName: "qrScanScreen"
                text: L10n.scanQrScanScreen
                iconName: "screen"
                onClicked: controller.scanScreen()
            }
        }
        BusyIndicator {
            objectName: "qrStillBusy"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: 32
            Layout.preferredWidth: 32
            visible: controller.stillBusy
            running: visible
        }
    }

    component SourceButton: Button {
        id: sourceButton
        property string iconName
        readonly property color foreground: screen.showingCamera ? "white" : Theme.onSurface
        enabled: !controller.stillBusy && !controller.taken
        leftPadding: 14
        rightPadding: 16
        topPadding: 10
        bottomPadding: 10
        font.family: Theme.fontFamily
        font.capitalization: Font.MixedCase
        font.weight: Font.Medium
        opacity: enabled ? 1 : 0.5
        contentItem: Row {
            spacing: 8
            HalvexIcon {
                anchors.verticalCenter: parent.verticalCenter
                folder: "screens/qr/icons"
                iconName: sourceButton.iconName
                size: 20
                color: sourceButton.foreground
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                // The button reads its text as its name.
                Accessible.ignored: true
                text: sourceButton.text
                font: sourceButton.font
                color: sourceButton.foreground
            }
        }
        background: Rectangle {
            implicitHeight: 44
            radius: Theme.buttonRadius
            color: screen.showingCamera ? Qt.rgba(0, 0, 0, 0.55) : Theme.cardColor
            border.width: 1
            border.color: screen.showingCamera ? Qt.rgba(1, 1, 1, 0.35) : Theme.cardBorder
            ButtonStateLayer {
                control: sourceButton
                tint: sourceButton.foreground
            }
        }
    }

    FileDialog {
        id: imageDialog
        objectName: "qrImageDialog"
        title: L10n.scanQrChooseImage
        fileMode: FileDialog.OpenFile
        nameFilters: [L10n.scanQrImageFiles + " (" + controller.imageFilePatterns.join(" ") + ")"]
        onAccepted: controller.chooseImage(selectedFile)
    }

    HalvexSnackbar {
        id: snackbar
        objectName: "qrScannerSnackbar"
    }
}
