// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvex

// The first of the server's announcements: icon, title, body, an optional
// action and, when the server allows it, a close button. Dismissing shows
// the next one at once.
Rectangle {
    id: banner
    objectName: "announcementBanner"

    readonly property var announcements: App.announcements
    readonly property var item: announcements.top
    readonly property string style: item ? item.style : ""
    readonly property bool hasAction: !!item && item.cta_url.length > 0 && item.cta_label.length > 0

    readonly property color foreground: {
        switch (style) {
        case "success": return Theme.successBannerText
        case "warning": return Theme.amberBannerText
        default: return Theme.primaryText
        }
    }
    readonly property string iconName: {
        switch (style) {
        case "success": return "celebration"
        case "warning": return "warning"
        default: return "campaign"
        }
    }

    visible: !!item
    implicitHeight: visible ? content.implicitHeight + 20 : 0
    radius: 12
    color: {
        switch (style) {
        case "success": return Theme.successBannerBackground
        case "warning": return Theme.amberBannerBackground
        default: return Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.10)
        }
    }

    // The holder fetches in the UI language.
    function passLanguage() {
        announcements.setLanguage(L10n.languageCode)
    }
    Component.onCompleted: passLanguage()
    Connections {
        target: L10n
        function onLanguageChanged() { banner.passLanguage() }
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 4
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 12

        HalvexIcon {
            objectName: "announcementIcon"
            Layout.alignment: Qt.AlignTop
            iconName: banner.iconName
            color: banner.foreground
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "announcementTitle"
                Layout.fillWidth: true
                text: banner.item ? banner.item.title : ""
                font.bold: true
                color: banner.foreground
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "announcementBody"
                Layout.fillWidth: true
                visible: text.length > 0
                text: banner.item ? banner.item.body : ""
                color: banner.foreground
                opacity: 0.9
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "announcementAction"
                visible: banner.hasAction
                flat: true
                leftPadding: 0
                font.capitalization: Font.MixedCase
                text: banner.hasAction ? banner.item.cta_label : ""
                palette.buttonText: banner.foreground
                onClicked: banner.announcements.openCallToAction(banner.item.cta_url)
            }
        }
        ToolButton {
            objectName: "announcementDismiss"
            Layout.alignment: Qt.AlignTop
            visible: !!banner.item && banner.item.dismissible
            icon.source: "image://icon/screens/main/icons/close.svg"
            icon.color: banner.foreground
            ToolTip.text: L10n.close
            Accessible.name: L10n.dismissAnnouncement
            ToolTip.visible: hovered
            onClicked: banner.announcements.dismissFromUi(banner.item.id)
        }
    }
}
