// SPDX-License-Identifier: MIT
#pragma once

#include "BodyReader.h"
#include "RouteContext.h"

#include <httplib.h>

struct ClientIdentity;
struct IssuedTokens;
class BodyReader;

// The ways into an account: e-mail and password, account number and
// passphrase, Google (refused: the emulator cannot verify Google tokens), and
// the session endpoints refresh and logout.
class AuthRoutes {
public:
    explicit AuthRoutes(RouteContext &context);
    void registerOn(httplib::Server &server);

private:
    void login(const httplib::Request &req, httplib::Response &res, BodyReader &body);
    void registerAccount(const httplib::Request &req, httplib::Response &res, BodyReader &body);
    void passphraseSignup(const httplib::Request &req, httplib::Response &res, BodyReader &body);
    void passphraseLogin(const httplib::Request &req, httplib::Response &res, BodyReader &body);
    void oauthGoogle(httplib::Response &res, BodyReader &body);
    void refresh(httplib::Response &res, BodyReader &body);
    void logout(httplib::Response &res, BodyReader &body);

    static ClientIdentity readIdentity(BodyReader &body);
    // Lets a verified account in from this device: 403 at the device limit,
    // otherwise a new session.
    void admitAndOpenSession(const httplib::Request &req, httplib::Response &res, const QString &accountId,
                             const ClientIdentity &identity, int status);

    RouteContext &m_context;
};
