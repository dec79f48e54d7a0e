// SPDX-License-Identifier: MIT
#include "MeasurementReply.h"

#include <QtEndian>

#include <limits>

namespace MeasurementReply {

// Decodes replies of known size that the caller has already read in full.
bool acceptsNoAuthentication(const QByteArray &reply)
{
    return reply == QByteArrayLiteral("\x05\x00");
}

int connectReplyCode(const QByteArray &reply)
{
    // Going through quint8 keeps codes above 127 from turning negative.
    return int(quint8(reply.at(1)));
}

std::optional<qint64> acknowledgedBytes(const QByteArray &acknowledgement)
{
    // Reads 8 bytes straight from the pointer, so the array must hold that many.
    const quint64 received = qFromBigEndian<quint64>(acknowledgement.constData());
    if (received > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return qint64(received);
}

} // namespace MeasurementReply
