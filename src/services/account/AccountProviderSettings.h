// SPDX-License-Identifier: MIT
#pragma once

#include "BuildConfig.h"
#include "UserAgentClient.h"
#include "util/OneShotTimer.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Built-in values of the account holder; tests shorten the limits and point
// the default base URL at their own server.
struct AccountProviderSettings {
    // The built-in API base URL; when not empty it wins over a stored one.
    QString defaultBaseUrl = QString::fromUtf8(BuildConfig::defaultApiBaseUrl);
    // Wait for the status line and headers of every account request.
    std::chrono::milliseconds headerLimit = UserAgentClient::DefaultHeaderLimit;
    // Wait for the whole answer of every account request but the event stream.
    std::chrono::milliseconds answerLimit = UserAgentClient::DefaultAnswerLimit;
    // Wait for a session renewal's answer, headers and body.
    std::chrono::milliseconds refreshLimit = UserAgentClient::DefaultRenewalLimit;
    // How long the server is given to hear about a sign-out.
    std::chrono::milliseconds logoutLimit{4000};
    // An access token closer than this to its expiry is renewed first.
    std::chrono::seconds refreshAhead{60};
    // Silence after which the configuration stream is reopened (none: the
    // stream's own default, three of the server's heartbeats).
    std::optional<std::chrono::milliseconds> streamSilenceLimit;
    // A configuration stream that stayed open this long was healthy: the
    // reconnect after it starts again from the shortest delay. A stream that
    // ends sooner (with or without events) lets the delay keep growing, so a
    // server that drops every stream is met at the longest delay.
    std::chrono::milliseconds streamHealthyAfter{30000};
    // Makes the configuration stream's reconnect timer (a QTimer when empty).
    std::function<std::unique_ptr<OneShotTimer>()> reconnectTimerFactory;
};
