// SPDX-License-Identifier: MIT
#pragma once

#include "SupportContext.h"
#include "SupportSubmitResult.h"
#include "SupportTicketSummary.h"
#include "SupportTicketThread.h"
#include "SupportType.h"
#include "services/account/UserAgentClient.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

class AccountProvider;

// The account server's support endpoints. Every request goes through the
// account holder's withAccess (fresh token, one renewal and repeat after a
// 401) to its server address, with the application's user agent,
// "Authorization: Bearer <token>" (and "Content-Type: application/json"
// with a body), and a limit on the whole exchange.
//
// Failing statuses: 401 is ApiException "unauthorized" (401), any other
// SupportHttpError. Without a server address or a session nothing is sent.
//
// Always held by shared_ptr (create()); a running request keeps its service.
class SupportService : public QObject, public std::enable_shared_from_this<SupportService> {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultLimit{15000};
    static constexpr int LogTailLines = 500;

    // coreLogPath: the core's diagnostic log (HostPlatform::coreLogPath).
    static std::shared_ptr<SupportService> create(AccountProvider &account, QString coreLogPath,
                                                  std::chrono::milliseconds limit = DefaultLimit);

    // GET "/v1/support/tickets?status=all", in server order.
    // SupportNotLoggedIn without a server address or a session.
    QCoro::Task<QList<SupportTicketSummary>> listMyTickets();
    // GET "/v1/support/tickets/<id>", the id encoded as one path segment.
    QCoro::Task<SupportTicketThread> getTicket(QString id);
    // POST "/v1/support/tickets/<id>/messages" with {"body"}.
    QCoro::Task<void> postMessage(QString id, QString body);
    // POST "/v1/support/tickets". Never throws: every failure is ok false.
    // With attachLogs the last 500 lines of the core's log go along when
    // it can be read.
    QCoro::Task<SupportSubmitResult> submitTicket(bool anonymous, bool attachLogs, SupportContext context, QString body,
                                                  SupportType type);
    // GET "/v1/support/unread-count"; 0 without a server address or a
    // session.
    QCoro::Task<qint64> getUnreadCount();

    // "<prefix> <body, blanks folded, at most 80 characters>", or
    // "<prefix> support request" for an empty body; at most 200 characters.
    static QString subjectFor(SupportType type, const QString &body);
    // The ticket's JSON text, keys in the order "subject", "category",
    // "body", "anonymous" (only when true), "context" (only when not empty),
    // "logs" (only when given and not empty).
    static QByteArray payloadFor(bool anonymous, const SupportContext &context, const QString &body, SupportType type,
                                 const std::optional<QString> &logs);
    // The last `lines` lines of a UTF-8 file joined with "\n", read from its
    // end; bytes that are not UTF-8 read as U+FFFD. None when the file is
    // missing or cannot be read. Blocking: runs on a worker thread.
    static std::optional<QString> readLogTail(const QString &path, int lines = LogTailLines);

private:
    SupportService(AccountProvider &account, QString coreLogPath, std::chrono::milliseconds limit);

    bool ready() const;
    QCoro::Task<HttpResponse> authorized(QByteArray method, QString pathAndQuery, QByteArray body);
    QCoro::Task<std::optional<QString>> desktopLogTail();
    QCoro::Task<SupportSubmitResult> submit(bool anonymous, bool attachLogs, SupportContext context, QString body,
                                            SupportType type);

    QPointer<AccountProvider> m_account;
    QString m_coreLogPath;
    std::chrono::milliseconds m_limit;
    UserAgentClient m_client;
};
