// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QString>

#include <optional>

class QNetworkReply;

// One finished HTTP exchange.
struct ApiReply {
    int status = 0; // 0: no response (transport failure or time-out)
    QByteArray body;
    QJsonObject json; // the body when it is a JSON object
    QByteArray etag;
    QByteArray location;
    QByteArray contentType;

    QString error() const { return json.value(QLatin1String("error")).toString(); }
};

// A plain client of the account server written from the wire protocol: JSON
// bodies, "Authorization: Bearer" when a token is given, nothing else.
class ApiClient {
public:
    explicit ApiClient(QString baseUrl);

    void setBaseUrl(QString baseUrl) { m_baseUrl = std::move(baseUrl); }
    QNetworkAccessManager &network() { return m_network; }

    ApiReply get(const QString &path, const QString &token = {}, const QByteArray &ifNoneMatch = {});
    ApiReply post(const QString &path, const QJsonObject &body, const QString &token = {});
    ApiReply postRaw(const QString &path, const QByteArray &body, const QString &token = {});
    ApiReply put(const QString &path, const QJsonObject &body, const QString &token = {});
    ApiReply del(const QString &path, const QString &token = {});

    // A GET that is left open, for the event stream.
    QNetworkReply *openStream(const QString &path, const QString &token);

    QNetworkRequest request(const QString &path, const QString &token) const;
    static ApiReply await(QNetworkReply *reply);

private:
    QString m_baseUrl;
    QNetworkAccessManager m_network;
};
