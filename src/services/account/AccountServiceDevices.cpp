// SPDX-License-Identifier: MIT
// The devices, sessions and usage endpoints of AccountService. Ids go into
// the path percent-encoded, so that one holding "/" or "?" still names a
// single device or session of this endpoint.
#include "AccountService.h"

#include "JsonFields.h"

namespace {

const QByteArray Get = QByteArrayLiteral("GET");
const QByteArray Delete = QByteArrayLiteral("DELETE");

// Shared by the list endpoints, with Record::fromJson() making each element. An exception from any
// element fails the whole task, so callers never get a partial list. The key is taken by value
// because it is read after the coroutine resumes.
template<typename Record>
QCoro::Task<QList<Record>> listOf(QCoro::Task<HttpResponse> pending, QString key)
{
    const HttpResponse response = co_await pending;
    AccountService::ensureOk(response);
    const QJsonObject body = JsonFields::decodeObject(response.body);
    QList<Record> records;
    for (const QJsonObject &json : JsonFields::optionalObjectList(body, key))
        records.append(Record::fromJson(json));
    co_return records;
}

// Checks the status only and ignores the body, so a success without content is accepted. Any
// status outside 200-299 throws, including a 404 for an id the server does not know.
QCoro::Task<void> removed(QCoro::Task<HttpResponse> pending)
{
    const HttpResponse response = co_await pending;
    AccountService::ensureOk(response);
}

// Used for the one endpoint here that returns a single record instead of a list.
QCoro::Task<UsageReport> reportOf(QCoro::Task<HttpResponse> pending)
{
    const HttpResponse response = co_await pending;
    AccountService::ensureOk(response);
    co_return UsageReport::fromJson(JsonFields::decodeObject(response.body));
}

} // namespace

QCoro::Task<QList<TunnelDevice>> AccountService::listDevices(const QString &accessToken)
{
    // The record type is named explicitly because it cannot be deduced from the arguments. It must
    // match the key: a wrong key would give an empty list rather than an error.
    return listOf<TunnelDevice>(exchange(Get, QStringLiteral("/v1/me/devices"), authHeaders(accessToken)),
                                QStringLiteral("devices"));
}

QCoro::Task<void> AccountService::deleteDevice(const QString &accessToken, const QString &id)
{
    // Only the id is encoded, not the joined path, whose slashes must stay. An id "a/b" gives
    // "/v1/me/devices/a%2Fb".
    return removed(exchange(Delete, QStringLiteral("/v1/me/devices/") + encodeComponent(id), authHeaders(accessToken)));
}

QCoro::Task<QList<DeviceSession>> AccountService::listSessions(const QString &accessToken)
{
    return listOf<DeviceSession>(exchange(Get, QStringLiteral("/v1/me/sessions"), authHeaders(accessToken)),
                                 QStringLiteral("sessions"));
}

// Takes the id of a session, not of a device; the two lists have separate endpoints.
QCoro::Task<void> AccountService::revokeSession(const QString &accessToken, const QString &id)
{
    return removed(
        exchange(Delete, QStringLiteral("/v1/me/sessions/") + encodeComponent(id), authHeaders(accessToken)));
}

// The period is not checked here. Encoding keeps it a single query value: "a&b" is sent as
// "period=a%26b" instead of starting a second parameter.
QCoro::Task<UsageReport> AccountService::getUsage(const QString &accessToken, const QString &period)
{
    return reportOf(
        exchange(Get, QStringLiteral("/v1/me/usage?period=") + encodeComponent(period), authHeaders(accessToken)));
}

// Encodes the period as getUsage() does, but the response is a list under "rows", so it goes
// through listOf() rather than reportOf().
QCoro::Task<QList<UsageByNode>> AccountService::getUsageByNode(const QString &accessToken, const QString &period)
{
    return listOf<UsageByNode>(exchange(Get, QStringLiteral("/v1/me/usage/by-node?period=") + encodeComponent(period),
                                        authHeaders(accessToken)),
                               QStringLiteral("rows"));
}
