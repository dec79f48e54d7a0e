// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QQuickWindow;

// Saves a PNG of a window once it has drawn, then quits the application.
// Used for visual checks from scripts.
namespace WindowScreenshot {
void saveAfterFirstFrame(QQuickWindow *window, const QString &path, int settleMs = 500);
}
