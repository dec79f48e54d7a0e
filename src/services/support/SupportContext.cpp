// SPDX-License-Identifier: MIT
#include "SupportContext.h"

#include "services/account/MeResponse.h"
#include "services/host/UserAgent.h"
#include "services/tunnel/TunnelConfig.h"

// Gathers diagnostic facts into a flat struct and renders them in two steps: collect() copies them
// from its inputs, toMap() filters and orders them, and toJson() builds its object from that list.
// Leaving out empty values happens in toMap() alone, so both output forms hold the same entries.
SupportContext SupportContext::collect(const QString &appVersion, const QString &tunnelState,
                                       const std::optional<TunnelConfig> &activeConfig,
                                       const std::optional<MeResponse> &me, bool anonymous)
{
    SupportContext context;
    context.appVersion = appVersion;
    if (!UserAgent::platform().isEmpty())
        context.platform = UserAgent::platform();
    context.tunnelState = tunnelState;
    if (activeConfig) {
        context.activeServer = activeConfig->server;
        context.activeStrategy = activeConfig->sni;
        context.transport = activeConfig->transport;
    }
    // Anonymity is applied only here. toMap() writes whatever email and plan hold, so a context
    // filled in another way has to leave them unset itself.
    if (me && !anonymous) {
        context.email = me->email;
        context.plan = me->plan;
    }
    return context;
}

QList<std::pair<QString, QString>> SupportContext::toMap() const
{
    QList<std::pair<QString, QString>> map;
    // A plain QString converts to an optional, so required and optional fields pass the same
    // emptiness test.
    const auto add = [&map](const char *key, const std::optional<QString> &value) {
        if (value && !value->isEmpty())
            map.append({QString::fromLatin1(key), *value});
    };
    add("app_version", appVersion);
    // Bypasses add() so the entry survives an emptied field. With platform empty, appVersion "1.2"
    // and nothing else set, the map is app_version "1.2", platform "windows".
    map.append({QStringLiteral("platform"), platform.isEmpty() ? QStringLiteral("windows") : platform});
    add("tunnel_state", tunnelState);
    add("active_server", activeServer);
    add("active_strategy", activeStrategy);
    add("transport", transport);
    add("email", email);
    add("plan", plan);
    return map;
}

OrderedJsonObject SupportContext::toJson() const
{
    OrderedJsonObject json;
    for (const auto &[key, value] : toMap())
        json.insert(key, value);
    return json;
}
