// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QUrl>

// A one-time link that opens the service's web cabinet already signed in.
struct WebHandoff {
    QUrl handoffUrl;

    // "handoff_url" (string, must parse as a URL) and "ttl_seconds" (a
    // number, not used further) are required.
    static WebHandoff fromJson(const QJsonObject &json);
};
