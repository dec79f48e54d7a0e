// SPDX-License-Identifier: MIT
#include "QrLoginLink.h"

#include <QUrl>
#include <QUrlQuery>

namespace {
// Writes and reads the sign-in link around one shared prefix. The nonce is percent-encoded on the
// way out and fully decoded on the way in, so "a+b" travels as "?n=a%2Bb" and comes back as "a+b".
const QString Prefix = QStringLiteral("halvex-login://");
}

QString QrLoginLink::forNonce(const QString &nonce)
{
    return Prefix + QStringLiteral("?n=") + QString::fromLatin1(QUrl::toPercentEncoding(nonce));
}

std::optional<QString> parseQrLoginNonce(const QString &text)
{
    if (!text.startsWith(Prefix))
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString nonce = QUrlQuery(url).queryItemValue(QStringLiteral("n"), QUrl::FullyDecoded);
    if (nonce.isEmpty())
        return std::nullopt;
    return nonce;
}
