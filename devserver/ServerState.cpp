// SPDX-License-Identifier: MIT
#include "ServerState.h"

// Finds records in the in-memory state and counts events against per-minute limits. Lookups return
// a pointer into the container, or null when nothing matches, so it must not be used once its
// entry is erased; a ticket pointer can also go stale when the vector grows. Only the account id
// lookup uses a map key, the others scan.
Account *ServerState::accountById(const QString &id)
{
    const auto it = accounts.find(id);
    return it == accounts.end() ? nullptr : &it->second;
}

Account *ServerState::accountByEmail(const QString &email)
{
    // Accounts without the e-mail method hold an empty address, so an empty search would match one
    // of them.
    if (email.isEmpty())
        return nullptr;
    for (auto &[id, account] : accounts) {
        if (account.email == email)
            return &account;
    }
    return nullptr;
}

Account *ServerState::accountByNumber(const QString &number)
{
    if (number.isEmpty())
        return nullptr;
    for (auto &[id, account] : accounts) {
        if (account.accountNumber == number)
            return &account;
    }
    return nullptr;
}

Session *ServerState::sessionByRefreshHash(const QString &hash)
{
    for (auto &[id, session] : sessions) {
        if (session.refreshHash == hash)
            return &session;
    }
    return nullptr;
}

Ticket *ServerState::ticketById(const QString &id)
{
    for (Ticket &ticket : tickets) {
        if (ticket.id == id)
            return &ticket;
    }
    return nullptr;
}

bool ServerState::allowRate(const QString &key, int perMinute, const QDateTime &now)
{
    RateWindow &window = rateWindows[key];
    // A new key has an invalid start and opens its window here; a clock set back also restarts it.
    // With perMinute 2, the third call within 60 seconds is refused.
    if (!window.start.isValid() || window.start.secsTo(now) >= 60 || window.start > now) {
        window.start = now;
        window.count = 0;
    }
    ++window.count;
    return window.count <= perMinute;
}

QJsonObject ServerState::heldCounts() const
{
    return {{"sessions", static_cast<int>(sessions.size())},
            {"access_tokens", static_cast<int>(accessTokens.size())},
            {"qr_logins", static_cast<int>(qrLogins.size())},
            {"handoffs", static_cast<int>(handoffs.size())},
            {"rate_windows", static_cast<int>(rateWindows.size())},
            {"client_errors", static_cast<int>(clientErrors.size())}};
}
