// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The result of one configuration fetch: the configuration object (none
// after a 304) and its entity tag (the one sent, after a 304).
struct ClientConfigBlob {
    std::optional<QJsonObject> config;
    std::optional<QString> etag;
};
