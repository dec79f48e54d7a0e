// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// A compact help button beside a setting's title: a tap explains the
// setting and when to turn it on, in a bottom sheet.
ToolButton {
    id: button

    property string title
    property string body
    property string whenToEnable

    implicitWidth: 26
    implicitHeight: 26
    padding: 4
    ToolTip.text: title
    ToolTip.visible: hovered
    ToolTip.delay: 500
    contentItem: HalvexIcon { folder: "widgets/icons"; iconName: "help"; size: 18; color: Theme.onSurfaceVariant }
    onClicked: sheet.open()

    HalvexBottomSheet {
        id: sheet
        objectName: button.objectName + "Sheet"
        title: button.title
        origin: button

        Label {
            objectName: "helpSheetBody"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: button.body
            wrapMode: Text.Wrap
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: 15
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: 16
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: L10n.helpWhenToEnable
            color: Theme.primaryText
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        Label {
            objectName: "helpSheetWhen"
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: button.whenToEnable
            wrapMode: Text.Wrap
            color: Theme.onSurface
            font.family: Theme.fontFamily
            font.pixelSize: 15
        }
        HalvexTextButton {
            objectName: "helpSheetClose"
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 8
            Layout.rightMargin: 12
            text: L10n.close
            onClicked: sheet.close()
        }
    }
}
