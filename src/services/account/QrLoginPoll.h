// SPDX-License-Identifier: MIT
#pragma once

#include "Session.h"

#include <optional>

// One answer to a QR sign-in poll; the session comes only with `Approved`.
struct QrLoginPoll {
    enum class Status { Pending, Approved, Expired, Rejected };

    Status status = Status::Pending;
    std::optional<Session> session;
};
