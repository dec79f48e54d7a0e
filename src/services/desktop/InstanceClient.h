// SPDX-License-Identifier: MIT
#pragma once

#include "InstanceRequest.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// The second start's end of the per-user socket. Blocking: it runs before
// (or without) an event loop.
namespace InstanceClient {

// True when a client accepts connections at name.
bool isAnswering(const QString &name, std::chrono::milliseconds timeout);

// The running client's answer line to request (without its newline); none
// when nobody listens at name or no answer came within the timeout.
std::optional<QByteArray> send(const QString &name, const InstanceRequest &request, std::chrono::milliseconds timeout);

// What became of a request handed to whoever listens at a name.
struct Delivery {
    enum class Outcome {
        Answered, // `answer` holds the running client's line
        NoClient, // nobody listens there
        Busy,     // a client took the connection but did not answer in time
    };
    Outcome outcome = Outcome::NoClient;
    QByteArray answer;
};

// Sends request on one connection and waits up to `patience` for the
// answer; `onSlow` is called once when none came within `answerWait`. One
// connection only: a busy client reads every request it was sent once it
// is free, so asking again would deliver a link twice.
Delivery deliver(const QString &name, const InstanceRequest &request, std::chrono::milliseconds answerWait,
                 std::chrono::milliseconds patience, const std::function<void()> &onSlow = {});

} // namespace InstanceClient
