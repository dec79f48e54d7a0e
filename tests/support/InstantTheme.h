// SPDX-License-Identifier: MIT
#pragma once

#include "theme/Theme.h"

#include <QQmlEngine>
#include <QtQml/qqml.h>

// Pictures and pixel checks want the new theme's colours on the next frame.
// The 200 ms colour change is driven by rendered frames, so on a loaded
// machine it can stretch over seconds; tests that look at colours switch it
// off instead of guessing how long to wait.
inline bool makeThemeChangesInstant(QQmlEngine &engine)
{
    auto *theme = engine.singletonInstance<Theme *>(qmlTypeId("Halvex", 1, 0, "Theme"));
    if (!theme)
        return false;
    theme->setTransitionDuration(0);
    return true;
}
