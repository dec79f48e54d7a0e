// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import Halvex

// An on/off switch: thumb primary when on and in the secondary text colour
// when off; track primary at 30 % when on, the outline variant when off.
Switch {
    id: control

    font.family: Theme.fontFamily
    spacing: 12

    indicator: Rectangle {
        id: track
        implicitWidth: 52
        implicitHeight: 32
        x: control.text.length > 0 ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                                    : (control.width - width) / 2
        y: (control.height - height) / 2
        radius: height / 2
        color: control.checked ? Theme.switchTrackOn : Theme.switchTrackOff
        opacity: control.enabled ? 1 : 0.38

        Rectangle {
            objectName: "switchThumb"
            width: control.checked || control.down ? 24 : 16
            height: width
            radius: width / 2
            y: (track.height - height) / 2
            x: (control.checked !== control.mirrored) ? track.width - width - (track.height - height) / 2
                                                      : (track.height - height) / 2
            color: control.checked ? Theme.switchThumbOn : Theme.switchThumbOff
            Behavior on x { NumberAnimation { duration: 120 } }
            Behavior on width { NumberAnimation { duration: 120 } }
        }
    }

    contentItem: Text {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        font: control.font
        color: Theme.onSurface
        opacity: control.enabled ? 1 : 0.38
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
