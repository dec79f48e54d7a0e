// SPDX-License-Identifier: MIT
#pragma once

#include "AuthGuard.h"
#include "BodyReader.h"

#include <httplib.h>

#include <functional>
#include <optional>

// The opening every route with a JSON body shares: for an authenticated one
// the bearer is checked first (401, as AuthGuard answers), then the body is
// parsed as a JSON object (400 "invalid_json" otherwise) and handed to the
// handler as a BodyReader. The handler reads its fields and asks
// BodyReader::rejectIfInvalid, which answers 400 "invalid_input".
class JsonRoute {
public:
    // What an empty body means: a malformed request, or a request whose
    // fields are all optional and absent.
    enum class EmptyBody { Refused, NoFields };

    using Handler = std::function<void(const httplib::Request &, httplib::Response &, BodyReader &)>;
    using AuthedHandler =
        std::function<void(const httplib::Request &, httplib::Response &, BodyReader &, const Principal &)>;

    static httplib::Server::Handler open(Handler handler, EmptyBody empty = EmptyBody::Refused);
    static httplib::Server::Handler authed(const AuthGuard &auth, AuthedHandler handler,
                                           EmptyBody empty = EmptyBody::Refused);

    // The same for a member function of a route group.
    template<typename Routes>
    static httplib::Server::Handler bind(Routes *routes,
                                         void (Routes::*method)(const httplib::Request &, httplib::Response &,
                                                                BodyReader &),
                                         EmptyBody empty = EmptyBody::Refused)
    {
        return open([routes, method](const httplib::Request &req, httplib::Response &res,
                                     BodyReader &body) { (routes->*method)(req, res, body); },
                    empty);
    }

    template<typename Routes>
    static httplib::Server::Handler bind(const AuthGuard &auth, Routes *routes,
                                         void (Routes::*method)(const httplib::Request &, httplib::Response &,
                                                                BodyReader &, const Principal &),
                                         EmptyBody empty = EmptyBody::Refused)
    {
        return authed(
            auth,
            [routes, method](const httplib::Request &req, httplib::Response &res, BodyReader &body,
                             const Principal &principal) { (routes->*method)(req, res, body, principal); },
            empty);
    }

    // Handlers that need no more of the request than its body.
    template<typename Routes>
    static httplib::Server::Handler bind(Routes *routes, void (Routes::*method)(httplib::Response &, BodyReader &),
                                         EmptyBody empty = EmptyBody::Refused)
    {
        return open([routes, method](const httplib::Request &, httplib::Response &res,
                                     BodyReader &body) { (routes->*method)(res, body); },
                    empty);
    }

    template<typename Routes>
    static httplib::Server::Handler bind(const AuthGuard &auth, Routes *routes,
                                         void (Routes::*method)(httplib::Response &, BodyReader &, const Principal &),
                                         EmptyBody empty = EmptyBody::Refused)
    {
        return authed(
            auth,
            [routes, method](const httplib::Request &, httplib::Response &res, BodyReader &body,
                             const Principal &principal) { (routes->*method)(res, body, principal); },
            empty);
    }

private:
    // The body's reader, or none after answering 400.
    static std::optional<BodyReader> read(const httplib::Request &req, httplib::Response &res, EmptyBody empty);
};
