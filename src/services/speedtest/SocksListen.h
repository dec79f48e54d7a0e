// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The core's local SOCKS5 listener, from its "address:port" text.
struct SocksListen {
    QString host;
    quint16 port = 0;

    // Throws SpeedTestError: "invalid SOCKS listen \"…\"" unless the text
    // has exactly one colon, "invalid SOCKS port \"…\"" unless the port is a
    // number from 1 to 65535.
    static SocksListen parse(const QString &listen);
};
