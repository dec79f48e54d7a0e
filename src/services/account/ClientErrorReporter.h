// SPDX-License-Identifier: MIT
#pragma once

#include "UserAgentClient.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class AccountProvider;

// Tells the account server about a failed tunnel connection, best effort:
// one report per failure, no retry, no token renewal, nothing shown. Reads
// the base URL and the session from the account holder at each report and
// sends through an HTTP client of its own.
class ClientErrorReporter : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultLimit{5000};

    explicit ClientErrorReporter(AccountProvider &account, std::chrono::milliseconds limit = DefaultLimit,
                                 QObject *parent = nullptr);

    // Completes when the report is sent or given up; never throws. Nothing
    // is sent without a base URL or a session.
    QCoro::Task<void> report(const QString &message, const std::optional<QString> &serverAddr = std::nullopt,
                             const std::optional<QString> &sni = std::nullopt);

    // The request body (keys "server_addr" and "sni" only when non-empty).
    static QByteArray body(const QString &message, const std::optional<QString> &serverAddr,
                           const std::optional<QString> &sni);

private:
    QCoro::Task<void> send(QString message, std::optional<QString> serverAddr, std::optional<QString> sni);

    AccountProvider &m_account;
    UserAgentClient m_client;
    std::chrono::milliseconds m_limit;
};
