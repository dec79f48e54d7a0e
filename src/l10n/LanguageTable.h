// SPDX-License-Identifier: MIT
#pragma once

#include "AppLocalizations.h"

#include <QString>

#include <memory>

// The string table of a language tag's language ("ru-KZ" -> Russian), the
// English one for a language without a table. For C++ texts that QML asks
// for with `L10n.languageCode` as an argument, so that their bindings follow
// a change of language.
std::unique_ptr<AppLocalizations> tableForLanguageTag(const QString &tag);
