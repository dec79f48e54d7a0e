// SPDX-License-Identifier: MIT
#pragma once

#include "services/tunnel/TunnelConfig.h"

#include <QString>

#include <variant>

// A "halvex://user:psk@host:port?tr=..&sni=..&fp=..&tp=..&dns=.." link read
// from a QR code. Parsing gives the configuration or the reason it failed.
namespace ConfigLink {

struct Invalid {
    QString reason; // empty when the link simply is not a config link
};

using Result = std::variant<TunnelConfig, Invalid>;

Result parse(const QString &text);

} // namespace ConfigLink
