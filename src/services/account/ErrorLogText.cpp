// SPDX-License-Identifier: MIT
#include "ErrorLogText.h"

#include "ApiException.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace ErrorLogText {

namespace {

// The "error" code of a JSON error body, if it has a plain one.
QString errorCodeOf(const QString &body)
{
    const QJsonObject json = QJsonDocument::fromJson(body.toUtf8()).object();
    const QString code = json.value(QStringLiteral("error")).toString();
    static const QRegularExpression plainCode(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
    return plainCode.match(code).hasMatch() ? code : QString();
}

QString ofApi(const ApiException &error)
{
    const QString head = QStringLiteral("ApiException(%1)").arg(error.statusCode());
    // "HTTP <status>: <body>" carries the whole body; an endpoint's own
    // code is a snake_case word.
    static const QRegularExpression withBody(QStringLiteral("^HTTP \\d+: (.*)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = withBody.match(error.message());
    if (!match.hasMatch())
        return head + QStringLiteral(": ") + error.message();
    const QString code = errorCodeOf(match.captured(1));
    return code.isEmpty() ? head : head + QStringLiteral(": ") + code;
}

} // namespace

QString of(const std::exception &error)
{
    if (const auto *api = dynamic_cast<const ApiException *>(&error))
        return ofApi(*api);
    return QString::fromUtf8(error.what());
}

QString of(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return of(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString url(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QString withoutQuery(QString text, const QUrl &address)
{
    if (address.isEmpty())
        return text;
    const QString safe = url(address);
    // The address as the message may spell it (decoded or encoded, with its
    // user info), and whatever query or fragment follows it.
    const QUrl base = address.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    for (const QString &form : {base.toString(), QString::fromUtf8(base.toEncoded()), safe}) {
        // Built from the address of this one message, so it cannot be static.
        const QRegularExpression spelled(QRegularExpression::escape(form) + QStringLiteral("(?:[?#]\\S*)?"));
        text.replace(spelled, safe); // clazy:exclude=use-static-qregularexpression
    }
    return text;
}

} // namespace ErrorLogText
