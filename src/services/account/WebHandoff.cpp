// SPDX-License-Identifier: MIT
#include "WebHandoff.h"

#include "JsonFields.h"
#include "ResponseFormatException.h"

// Checks the required fields first and the URL second; StrictMode refuses malformed text instead
// of repairing it, and the ttl_seconds value is read only to insist on it.
WebHandoff WebHandoff::fromJson(const QJsonObject &json)
{
    const QString text = JsonFields::requiredString(json, QStringLiteral("handoff_url"));
    JsonFields::requiredNumber(json, QStringLiteral("ttl_seconds"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        throw ResponseFormatException(QStringLiteral("handoff_url is not a URL: %1").arg(url.errorString()));
    return WebHandoff{url};
}
