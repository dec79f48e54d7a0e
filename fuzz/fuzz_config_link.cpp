// SPDX-License-Identifier: MIT
// The texts a scanned QR code hands the client: a "halvex://" configuration
// link, or a "halvex-login://" sign-in link, whichever it turns out to be.
#include "FuzzRecords.h"

#include "services/account/QrLoginLink.h"
#include "services/tunnel/ConfigLink.h"
#include "services/tunnel/TunnelConfig.h"

#include <QJsonDocument>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <variant>

namespace {

// A server text the core can read: "host:port" with a port from 1 to 65535,
// an IPv6 host in brackets.
bool isHostPort(const QString &server)
{
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    const QString host = server.left(colon);
    bool ok = false;
    const int port = server.mid(colon + 1).toInt(&ok);
    if (!ok || port < 1 || port > 65535 || QString::number(port) != server.mid(colon + 1))
        return false;
    if (host.startsWith(QLatin1Char('[')))
        return host.endsWith(QLatin1Char(']'));
    return !host.contains(QLatin1Char(':'));
}

void checkConfigLink(const QString &text, bool roundTrips)
{
    const ConfigLink::Result result = ConfigLink::parse(text);
    const auto *config = std::get_if<TunnelConfig>(&result);
    if (!config)
        return;
    if (!isHostPort(config->server))
        std::abort();
    if (!roundTrips)
        return;
    // An imported configuration is saved as its JSON text: it must read
    // back unchanged.
    const QJsonDocument saved = QJsonDocument::fromJson(config->toJsonUtf8());
    if (!saved.isObject() || TunnelConfig::fromMap(saved.object()) != *config)
        std::abort();
}

// Qt 6.4's QUrl decodes a percent-encoded Unicode noncharacter (U+FFFF,
// U+FDD0, ...) as three U+FFFD instead of itself; that is Qt's doing, so
// nonces holding one are left out of the round trips.
bool holdsNonCharacter(const QString &text)
{
    const QList<uint> characters = text.toUcs4();
    return std::any_of(characters.begin(), characters.end(), [](uint c) { return QChar::isNonCharacter(c); });
}

void checkSignInLink(const QString &text)
{
    if (const std::optional<QString> nonce = parseQrLoginNonce(text); nonce && !holdsNonCharacter(*nonce)) {
        if (parseQrLoginNonce(QrLoginLink::forNonce(*nonce)) != nonce)
            std::abort();
    }
    // Every nonce the signed-out device shows reads back from its link.
    if (!text.isEmpty() && !holdsNonCharacter(text) && parseQrLoginNonce(QrLoginLink::forNonce(text)) != text)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = FuzzRecords::bytes(data, size);
    const QString text = QString::fromUtf8(bytes);
    checkConfigLink(text, !FuzzRecords::mayHoldFeff(bytes));
    checkSignInLink(text);
    return 0;
}
