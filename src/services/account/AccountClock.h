// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>

#include <functional>

// The local time as the account's parts read it; tests move it on.
using AccountClock = std::function<QDateTime()>;
