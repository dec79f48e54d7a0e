// SPDX-License-Identifier: MIT
import QtQuick
import Halvex

// The colours of the billing screens and banners: a SubscriptionFormat
// tone as a colour, and the amber of the trial and ending-soon strips.
// `BillingTones { id: tones }`, then `tones.color(tone)`.
QtObject {
    readonly property color orange: "#FB8C00"
    readonly property color orangeText: Theme.warningText
    readonly property color amberBackground: Theme.amberBannerBackground
    readonly property color amberForeground: Theme.amberBannerText
    readonly property color errorContainer: Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.14)

    function color(tone) {
        switch (tone) {
        case SubscriptionFormat.Warning: return orange
        case SubscriptionFormat.Error: return Theme.error
        case SubscriptionFormat.Muted: return Theme.onSurfaceVariant
        default: return Theme.primary
        }
    }

    // The same tones as text: dark enough for the light grounds.
    function textColor(tone) {
        switch (tone) {
        case SubscriptionFormat.Warning: return orangeText
        case SubscriptionFormat.Error: return Theme.errorText
        case SubscriptionFormat.Muted: return Theme.onSurfaceVariant
        default: return Theme.primaryText
        }
    }
}
