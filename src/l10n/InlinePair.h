// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Some screens carry a text as a Russian and English pair instead of a table
// entry. The Russian text is shown when the resolved UI language is Russian,
// the English text for every other language.
QString inlinePair(const QString &languageCode, const QString &ru, const QString &en);
