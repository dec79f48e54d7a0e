// SPDX-License-Identifier: MIT
#include "QrScanAcceptance.h"

namespace {

bool accepts(const QString &text, QrScanMode mode)
{
    if (text.startsWith(QLatin1String("halvex-login://")))
        return true;
    return mode == QrScanMode::Either && text.startsWith(QLatin1String("halvex://"));
}

} // namespace

std::optional<QString> firstAcceptableScan(const QStringList &texts, QrScanMode mode)
{
    for (const QString &text : texts) {
        if (!text.isEmpty() && accepts(text, mode))
            return text;
    }
    return std::nullopt;
}
