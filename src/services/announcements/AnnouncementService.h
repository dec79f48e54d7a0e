// SPDX-License-Identifier: MIT
#pragma once

#include "Announcement.h"
#include "services/account/PlainHttpClient.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

class AccountProvider;

// The account's announcements on the account server. Requests go through
// the account holder's withAccess (fresh token, one renewal and repeat after
// a 401) to its server address, with "Authorization: Bearer <token>", no
// User-Agent of the application, and a limit on the whole exchange.
//
// Always held by shared_ptr (create()); a running request keeps its service.
class AnnouncementService : public QObject, public std::enable_shared_from_this<AnnouncementService> {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultLimit{15000};

    static std::shared_ptr<AnnouncementService> create(AccountProvider &account,
                                                       std::chrono::milliseconds limit = DefaultLimit);

    // GET "/v1/me/announcements[?lang=<code>]": the list in server order;
    // empty without a server address or a session (no request). 401 throws
    // ApiException "unauthorized", another non-2xx ApiException
    // "http_<status>"; a list that does not parse throws as JSON reading does.
    QCoro::Task<QList<Announcement>> fetch(QString language);
    // POST "/v1/me/announcements/<id>/dismiss" (the id encoded as one path
    // segment); nothing without a server address or a session.
    QCoro::Task<void> dismiss(QString id);

private:
    AnnouncementService(AccountProvider &account, std::chrono::milliseconds limit);

    bool ready() const;
    QCoro::Task<HttpResponse> authorized(QByteArray method, QString pathAndQuery);

    QPointer<AccountProvider> m_account;
    PlainHttpClient m_client;
};
