// SPDX-License-Identifier: MIT
#pragma once

#include "services/policy/PersonalRule.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include <optional>

class AccountServer;
class AccountSession;
class HalvexBridge;

// Carries the account's routing preferences between the server
// ("/v1/me/policy") and the core. It holds no state of its own: what the
// server answers goes straight to the caller or the core, so there is no
// change to announce.
class AccountPolicy : public QObject {
    Q_OBJECT
public:
    AccountPolicy(HalvexBridge &bridge, const AccountServer &server, AccountSession &session,
                  QObject *parent = nullptr);

    // The server's routing preferences; none without a service or a session.
    QCoro::Task<std::optional<QJsonObject>> fetch();
    // Stores the personal rules as the account's overlay: reads the server's
    // "override_profile" and "disabled", writes them back unchanged with the
    // overlay, then hands the overlay to the core. Throws StateException
    // "server_url_missing" without a service; API and transport errors reach
    // the caller and the core is then not told.
    QCoro::Task<void> saveOverlay(QList<PersonalRule> overlay);

private:
    HalvexBridge &m_bridge;
    const AccountServer &m_server;
    AccountSession &m_session;
};
