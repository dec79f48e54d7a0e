// SPDX-License-Identifier: MIT
#pragma once

// Makes Inter the application's default font, so plain QML Text items get
// it too (controls take it from the window as well). Call once after the
// QGuiApplication exists. False when Inter is not installed; the toolkit's
// default font stays then.
bool useThemeFont();
