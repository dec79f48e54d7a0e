// SPDX-License-Identifier: MIT
#pragma once

#include "ServerState.h"

class PasswordHasher;

// The seeded demo world: the demo account (demo@halvex.test with the password
// "demo-password-1", or account number K7M3-X4YA with the passphrase
// "amber lantern meadow violet harbor"), its devices, tickets, subscription,
// payments, referrals and other signed-in sessions, plus announcements, releases and promo codes.
class DemoData {
public:
    static constexpr auto DemoEmail = "demo@halvex.test";
    static constexpr auto DemoPassword = "demo-password-1";
    static constexpr auto DemoAccountNumber = "K7M3X4YA";
    static constexpr auto DemoPassphrase = "amber lantern meadow violet harbor";

    static void seed(ServerState &state, const PasswordHasher &hasher, const QDateTime &now);

private:
    static Account demoAccount(const PasswordHasher &hasher, const QDateTime &now);
    static std::vector<Session> demoSessions(const QString &accountId, const QDateTime &now);
    static std::vector<Ticket> demoTickets(const QString &accountId, const QDateTime &now);
    static std::vector<Announcement> announcements();
    static std::map<QString, UpdateRelease> releases();
    static std::vector<PromoCode> promoCodes();
};
