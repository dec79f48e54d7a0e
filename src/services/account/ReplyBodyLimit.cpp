// SPDX-License-Identifier: MIT
#include "ReplyBodyLimit.h"

#include <QLocale>
#include <QNetworkReply>

namespace ReplyBodyLimit {

namespace {
// A dynamic property on the reply carries the verdict from watch(), which sets it and aborts, to
// exceeded(), which the client asks once the reply has finished. No separate object has to live as
// long as the transfer.
const char *const ExceededProperty = "halvexBodyTooLarge";
}

// A limit of zero or less means no limit. An unknown total arrives as -1 and passes the test, so
// then only the received bytes count.
void watch(QNetworkReply *reply, qint64 limit)
{
    if (limit <= 0)
        return;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit](qint64 received, qint64 total) {
        if (received <= limit && total <= limit)
            return;
        if (reply->property(ExceededProperty).toBool())
            return;
        // Marked before abort(), which emits finished(): code that wakes on that signal must
        // already find the mark.
        reply->setProperty(ExceededProperty, true);
        reply->abort();
    });
}

bool exceeded(const QNetworkReply &reply)
{
    return reply.property(ExceededProperty).toBool();
}

QString message(qint64 limit)
{
    return QStringLiteral("response larger than %1").arg(QLocale::c().formattedDataSize(limit));
}

} // namespace ReplyBodyLimit
