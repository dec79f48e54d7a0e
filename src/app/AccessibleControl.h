// SPDX-License-Identifier: MIT
#pragma once

// Makes Qt Quick's accessibility interfaces tell and do what the controls
// do. Qt 6.4 reports every item as enabled, gives a button's "Press" and
// "Toggle" actions nothing to do (a screen reader's activation, a switch
// flipped from the accessibility tree), offers no action on delegates and
// tab buttons, hands out a password field's text in clear (and its name
// not at all), reports what a modal dialog or sheet covers as showing, and
// has no expandable or expanded state (an item with a bool `expanded`
// property gets both). Call once before any window is shown; calling again
// changes nothing.
void installAccessibleControls();
