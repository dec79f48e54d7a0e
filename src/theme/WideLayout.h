// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

// The main screens switch to their wide (desktop) layout when the window is
// at least 720 wide and its shorter side is at least 600. From QML:
// `Theme.isWideLayout(width, height)`.
bool isWideLayout(qreal width, qreal height);
