// SPDX-License-Identifier: MIT
// The routing-preference endpoints of AccountService.
#include "AccountService.h"

#include "JsonFields.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Reads and stores the account's routing preferences under one path. Both operations return the
// task of a free coroutine that waits for the exchange and checks the status; only the read goes
// on to decode the body. The stored body is joined from text pieces, with scalarText() escaping
// the single values.
const QString PolicyPath = QStringLiteral("/v1/me/policy");

QCoro::Task<QJsonObject> policyOf(QCoro::Task<HttpResponse> pending)
{
    const HttpResponse response = co_await pending;
    AccountService::ensureOk(response);
    co_return JsonFields::decodeObject(response.body);
}

QCoro::Task<void> accepted(QCoro::Task<HttpResponse> pending)
{
    const HttpResponse response = co_await pending;
    AccountService::ensureOk(response);
}

// One JSON scalar as text, escaped by QJsonDocument.
QByteArray scalarText(const QJsonValue &value)
{
    // The value is wrapped in an array for QJsonDocument to write, and the two brackets are cut
    // off again: false becomes [false] and then false, while a string keeps its quotes.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

} // namespace

QCoro::Task<QJsonObject> AccountService::getPolicy(const QString &accessToken)
{
    return policyOf(exchange(QByteArrayLiteral("GET"), PolicyPath, authHeaders(accessToken)));
}

QCoro::Task<void> AccountService::updatePolicy(const QString &accessToken, bool disabled,
                                               const QList<PersonalRule> &overlay, const QString &overrideProfile)
{
    // Written by hand: the overlay's entries keep their own key order too.
    const QByteArray body = "{\"override_profile\":" + scalarText(overrideProfile) + ",\"disabled\":"
                            + scalarText(disabled) + ",\"overlay\":" + PersonalRule::overlayJsonText(overlay) + '}';
    return accepted(exchange(QByteArrayLiteral("PUT"), PolicyPath, authHeaders(accessToken), body));
}
