// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

#include <optional>

// Which scanned texts a scanner takes: sign-in approval links always,
// configuration links only where the caller can import them.
enum class QrScanMode {
    LoginNonce, // "halvex-login://…" only
    Either,     // "halvex-login://…" or "halvex://…"
};

// The first text, in the order given, that `mode` accepts; empty texts are
// skipped.
std::optional<QString> firstAcceptableScan(const QStringList &texts, QrScanMode mode);
