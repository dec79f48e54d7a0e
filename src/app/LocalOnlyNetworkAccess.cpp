// SPDX-License-Identifier: MIT
#include "LocalOnlyNetworkAccess.h"

#include "util/ConsoleLog.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

namespace {

// Hands every request for a scheme the window may not use to an empty URL,
// which ends at once with an error instead of going out.
class RefusingAccessManager : public QNetworkAccessManager {
    Q_OBJECT

public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        if (LocalOnlyNetworkAccess::allowed(request.url()))
            return QNetworkAccessManager::createRequest(op, request, data);
        consoleLog(QStringLiteral("[halvex] the window may not fetch %1 addresses; refused one to %2")
                       .arg(request.url().scheme(), request.url().host()));
        return QNetworkAccessManager::createRequest(op, QNetworkRequest(QUrl()), nullptr);
    }
};

} // namespace

QNetworkAccessManager *LocalOnlyNetworkAccess::create(QObject *parent)
{
    return new RefusingAccessManager(parent);
}

bool LocalOnlyNetworkAccess::allowed(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("qrc") || scheme == QLatin1String("file") || scheme == QLatin1String("data")
           || scheme.isEmpty();
}

#include "LocalOnlyNetworkAccess.moc"
