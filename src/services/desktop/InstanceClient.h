// SPDX-License-Identifier: MIT
#pragma once

#include "InstanceRequest.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

// The second start's end of the per-user socket. Blocking: it runs before
// (or without) an event loop.
namespace InstanceClient {

// True when a client accepts connections at name.
bool isAnswering(const QString &name, std::chrono::milliseconds timeout);

// The running client's answer line to request (without its newline); none
// when nobody listens at name or no answer came within the timeout.
std::optional<QByteArray> send(const QString &name, const InstanceRequest &request,
                               std::chrono::milliseconds timeout);

} // namespace InstanceClient
