// SPDX-License-Identifier: MIT
#pragma once

#include "services/account/OrderedJsonObject.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

struct MeResponse;
struct TunnelConfig;

// Diagnostic facts sent with a new ticket. Absent values (and empty ones)
// are left out of the map; "platform" is always there: the host's platform
// tag ("windows" on Windows).
struct SupportContext {
    QString appVersion;
    QString platform = QStringLiteral("windows");
    QString tunnelState;
    std::optional<QString> activeServer;
    std::optional<QString> activeStrategy;
    std::optional<QString> transport;
    std::optional<QString> email;
    std::optional<QString> plan;

    // appVersion: the user-agent value; platform: the user agent's platform
    // tag (kept "windows" when none is set); tunnelState: the state's name
    // ("connected"). The configuration fields come from the active
    // configuration (none without one); e-mail and plan from the profile,
    // never for an anonymous ticket.
    static SupportContext collect(const QString &appVersion, const QString &tunnelState,
                                  const std::optional<TunnelConfig> &activeConfig, const std::optional<MeResponse> &me,
                                  bool anonymous);

    // The present, non-empty values keyed "app_version", "platform",
    // "tunnel_state", "active_server", "active_strategy", "transport",
    // "email", "plan", in that order.
    QList<std::pair<QString, QString>> toMap() const;
    OrderedJsonObject toJson() const;
};
