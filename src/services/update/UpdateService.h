// SPDX-License-Identifier: MIT
#pragma once

#include "services/account/UserAgentClient.h"
#include "services/update/UpdateInfo.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

// The account server's public update endpoint and the version order.
// Requests carry the application's User-Agent, no authorisation, and wait at
// most the header limit for the response headers.
class UpdateService : public QObject {
    Q_OBJECT
public:
    explicit UpdateService(QString baseUrl, std::chrono::milliseconds headerLimit = UserAgentClient::DefaultHeaderLimit,
                           QObject *parent = nullptr);

    QString baseUrl() const { return m_baseUrl; }

    // GET <baseUrl>/v1/public/updates/<platform>. Only a 200 with a JSON
    // object gives an answer (none when its version is empty); any other
    // status, or JSON that is not an object, gives none. A transport failure
    // throws HttpClientException, a body that is not JSON
    // ResponseFormatException, a field of the wrong type ResponseTypeException.
    QCoro::Task<std::optional<UpdateInfo>> fetchLatest(QString platform);

    // Compares the first three numeric parts (after cutting at "+", then at
    // "-"): negative, zero or positive. A missing or non-numeric part is 0.
    static qint64 compareVersions(const QString &a, const QString &b);
    static bool isNewer(const QString &candidate, const QString &current);

private:
    QString m_baseUrl;
    UserAgentClient m_client;
};
