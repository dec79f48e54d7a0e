// SPDX-License-Identifier: MIT
#include "DeviceIdentity.h"

// Builds the JSON object in a fixed key order; the first three keys are written even when their
// values are empty, as after a failed resolution.
OrderedJsonObject DeviceIdentity::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("device_id"), deviceId);
    json.insert(QStringLiteral("platform"), platform);
    json.insert(QStringLiteral("hw_id_kind"), hwIdKind);
    if (!attestationProvider.isEmpty())
        json.insert(QStringLiteral("attestation_provider"), attestationProvider);
    if (!attestationToken.isEmpty())
        json.insert(QStringLiteral("attestation_token"), attestationToken);
    return json;
}
