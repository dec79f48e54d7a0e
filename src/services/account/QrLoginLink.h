// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

// The QR sign-in link "halvex-login://?n=<nonce>": the signed-out device
// shows it as a QR code, the signed-in device scans it and takes the nonce.
namespace QrLoginLink {

// The link for a nonce, the nonce encoded as a query component.
QString forNonce(const QString &nonce);

} // namespace QrLoginLink

// The nonce of a QR sign-in link: the text must begin with "halvex-login://",
// parse as a URL and carry a non-empty query parameter "n".
std::optional<QString> parseQrLoginNonce(const QString &text);
