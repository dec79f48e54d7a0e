// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

// The machine id must not leave the machine as it is: it identifies the
// machine to every program that reads it. What is sent instead is derived
// the way systemd derives application-specific ids: HMAC-SHA256 keyed with
// the machine id's 128 bits over this application's own 128-bit id, the
// first 128 bits of it marked as a version-4 UUID. Stable across runs and
// reinstalls, and unrelated to what any other application derives.
namespace DerivedMachineId {

// This application's id; not a secret.
inline constexpr char ApplicationId[] = "e5a91c9db55d46509b32f96d9335549b";

// The UUID text (lower-case 8-4-4-4-12) for a machine id given as 32
// hexadecimal digits (as /etc/machine-id holds it); none for anything else.
std::optional<QString> derive(const QString &machineIdHex);

} // namespace DerivedMachineId
