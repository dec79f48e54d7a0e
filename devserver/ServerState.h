// SPDX-License-Identifier: MIT
#pragma once

#include "Records.h"

#include <QJsonObject>

#include <deque>
#include <map>

// Knobs that test control turns; never saved.
struct RuntimeSettings {
    int accessTtlSeconds = 900;
    int refreshTtlSeconds = 30 * 86400;
    int qrTtlSeconds = 120;
    int handoffTtlSeconds = 60;
    int deviceLimit = 5;
    int qrStartsPerMinute = 60;
    int qrApprovalsPerMinute = 30;
    int streamHeartbeatMs = 15000;
};

struct AccessGrant {
    QString sessionId;
    QString accountId;
    QDateTime expiresAt;
};

struct QrLogin {
    enum class Status { Pending, Approved, Delivered, Rejected };

    QDateTime expiresAt;
    Status status = Status::Pending;
    QString approvingAccountId;
    QString approvedDeviceLabel;
};

struct WebHandoffGrant {
    QString accountId;
    QString returnTo;
    QDateTime expiresAt;
};

struct RateWindow {
    QDateTime start;
    int count = 0;
};

// Everything the emulator knows. Guarded by StateStore's one mutex; the
// first group is saved to the state file, the second lives for the run.
struct ServerState {
    static constexpr std::size_t MaxClientErrors = 500;

    std::map<QString, Account> accounts; // by account id
    std::map<QString, Session> sessions; // by session id
    std::vector<Ticket> tickets;
    int nextTicketNumber = 1001;
    std::deque<ClientErrorReport> clientErrors;
    std::vector<Announcement> announcements;
    std::map<QString, UpdateRelease> updates; // by platform tag
    std::vector<PromoCode> promoCodes;

    std::map<QString, AccessGrant> accessTokens; // by SHA-256 of the token
    std::map<QString, QrLogin> qrLogins;         // by nonce
    std::map<QString, WebHandoffGrant> handoffs; // by SHA-256 of the code
    std::map<QString, RateWindow> rateWindows;   // by limit name and subject
    RuntimeSettings settings;

    Account *accountById(const QString &id);
    Account *accountByEmail(const QString &email);
    Account *accountByNumber(const QString &number);
    Session *sessionByRefreshHash(const QString &hash);
    Ticket *ticketById(const QString &id);
    // Counts one event against a per-minute limit; false once it is exceeded.
    bool allowRate(const QString &key, int perMinute, const QDateTime &now);

    // How many entries each collection that only lives for the run holds,
    // and the sessions: what must stay flat however long the server runs.
    QJsonObject heldCounts() const;
};
