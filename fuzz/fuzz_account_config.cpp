// SPDX-License-Identifier: MIT
// The account's configuration as the server sends it (GET /v1/me/config):
// the tunnel credentials and nodes the client turns into managed tunnel
// configurations, and the change tag that decides when to hand them over.
#include "FuzzRecords.h"

#include "services/account/AccountConfigBinder.h"
#include "services/tunnel/TunnelConfig.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>

using namespace FuzzRecords;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body = bytes(data, size);
    const std::optional<QJsonObject> config = object(body);
    if (!config)
        return 0;

    const QString tag = AccountConfigBinder::changeTagFor(*config);
    // The order of the nodes does not change the tag.
    const QJsonValue nodes = config->value(QStringLiteral("nodes"));
    if (nodes.isArray()) {
        QJsonArray reversed;
        for (const QJsonValue &node : nodes.toArray())
            reversed.prepend(node);
        QJsonObject reordered = *config;
        reordered.insert(QStringLiteral("nodes"), reversed);
        if (AccountConfigBinder::changeTagFor(reordered) != tag)
            std::abort();
    }

    const auto managed = attempt([&] { return AccountConfigBinder::toTunnelConfigs(*config); });
    if (!managed || mayHoldFeff(body))
        return 0;
    for (const TunnelConfig &tunnel : *managed) {
        // Managed configurations are saved with the user's own: each must
        // read back from its saved text unchanged.
        const QJsonDocument saved = QJsonDocument::fromJson(tunnel.toJsonUtf8());
        if (!saved.isObject())
            std::abort();
        try {
            if (TunnelConfig::fromMap(saved.object()) != tunnel)
                std::abort();
        } catch (const TunnelConfigError &) {
            std::abort();
        }
    }
    return 0;
}
