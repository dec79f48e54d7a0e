// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QtGlobal>

// The outcome of sending a new ticket: whether the server took it, and the
// ticket number it gave when its answer named one.
struct SupportSubmitResult
{
    bool ok = false;
    std::optional<qint64> number;
};
