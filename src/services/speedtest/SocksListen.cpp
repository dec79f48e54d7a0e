// SPDX-License-Identifier: MIT
#include "SocksListen.h"

#include "services/speedtest/SpeedTestError.h"

#include <QStringList>

// Splits the text at its colons and accepts exactly two parts: "localhost:1080" passes, "a:b:1080"
// gives three and throws.
SocksListen SocksListen::parse(const QString &listen)
{
    const QStringList parts = listen.split(QLatin1Char(':'));
    if (parts.size() != 2)
        throw SpeedTestError(QStringLiteral("invalid SOCKS listen \"%1\"").arg(listen));
    bool isNumber = false;
    const int port = parts[1].toInt(&isNumber);
    // Checked as int, before narrowing: 65537 cast to quint16 would become 1.
    if (!isNumber || port <= 0 || port > 65535)
        throw SpeedTestError(QStringLiteral("invalid SOCKS port \"%1\"").arg(listen));
    return SocksListen{parts[0], quint16(port)};
}
