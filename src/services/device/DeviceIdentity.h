// SPDX-License-Identifier: MIT
#pragma once

#include "services/account/OrderedJsonObject.h"

#include <QString>

// The machine identity sent with every request that creates a session.
struct DeviceIdentity {
    QString deviceId;            // empty only after a total failure
    QString platform;            // the host tag ("windows")
    QString hwIdKind;            // "machine_guid", "cookie", or empty after a total failure
    QString attestationProvider; // empty on desktop platforms
    QString attestationToken;    // empty on desktop platforms

    // "device_id", "platform", "hw_id_kind", then "attestation_provider" and
    // "attestation_token" only when they are not empty.
    OrderedJsonObject toJson() const;

    bool operator==(const DeviceIdentity &other) const = default;
};
