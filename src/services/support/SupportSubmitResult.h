// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// The outcome of sending a new ticket: whether the server took it, and the
// ticket number it gave when its answer named one.
struct SupportSubmitResult {
    bool ok = false;
    std::optional<qint64> number;

    // The "number" of the server's answer to a submission: a number,
    // truncated; none when it is another kind or the answer cannot be read
    // (which still means the ticket arrived).
    static std::optional<qint64> numberFromAnswer(const QByteArray &body);
};
