// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls

// The root of each main-screen section: what the section host hands it
// and what it may hear from the host.
Page {
    // The main screen: `openScreen(component, properties)`, `closeScreen()`.
    property var navigator: null
    // Set by the section host: false while another page or a screen above
    // the sections is in front.
    property bool inFront: true

    // Asks the main screen to show the locations.
    signal openLocations()
    // The host's page of the narrow layout became current again (that
    // layout keeps its pages built between visits).
    signal revisited()
}
