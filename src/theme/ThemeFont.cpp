// SPDX-License-Identifier: MIT
#include "ThemeFont.h"

#include "ThemeData.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

// Switches the application's default font to the theme's family, but only if the font database
// lists that family, and otherwise changes nothing.
bool useThemeFont()
{
    const QString family = QString::fromLatin1(ThemeMetrics::kFontFamily);
    if (!QFontDatabase::families().contains(family))
        return false;
    // Starting from the present default keeps its size, weight and other attributes; only the
    // family is replaced.
    QFont font = QGuiApplication::font();
    font.setFamily(family);
    QGuiApplication::setFont(font);
    return true;
}
