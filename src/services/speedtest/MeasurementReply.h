// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// What the engine reads from the far side of a measurement connection: the
// SOCKS5 proxy's replies and the measurement service's upload
// acknowledgement.
namespace MeasurementReply {

// The 2-byte answer to the greeting: exactly 05 00 (no authentication).
bool acceptsNoAuthentication(const QByteArray &reply);
// The reply code of the 10-byte answer to CONNECT (as many bytes as were
// read, at least 2): 0 means connected.
int connectReplyCode(const QByteArray &reply);
// The upload acknowledgement (exactly 8 bytes, as read): the bytes the
// service received, big endian; none for a count beyond the 64-bit signed
// range, which no upload reaches.
std::optional<qint64> acknowledgedBytes(const QByteArray &acknowledgement);

} // namespace MeasurementReply
