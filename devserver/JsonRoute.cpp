// SPDX-License-Identifier: MIT
#include "JsonRoute.h"

#include "HttpJson.h"

// Wraps handlers so that they run only once the request body has become a BodyReader. Both
// wrappers share one read step, and when it gives none the response is already filled in.
httplib::Server::Handler JsonRoute::open(Handler handler, EmptyBody empty)
{
    return [handler = std::move(handler), empty](const httplib::Request &req, httplib::Response &res) {
        if (std::optional<BodyReader> body = read(req, res, empty))
            handler(req, res, *body);
    };
}

httplib::Server::Handler JsonRoute::authed(const AuthGuard &auth, AuthedHandler handler, EmptyBody empty)
{
    // The guard is captured by reference, so it must outlive the returned handler.
    return [&auth, handler = std::move(handler), empty](const httplib::Request &req, httplib::Response &res) {
        const std::optional<Principal> principal = auth.require(req, res);
        if (!principal)
            return;
        if (std::optional<BodyReader> body = read(req, res, empty))
            handler(req, res, *body, *principal);
    };
}

std::optional<BodyReader> JsonRoute::read(const httplib::Request &req, httplib::Response &res, EmptyBody empty)
{
    // Only a body of zero length counts as empty; one of mere spaces goes on to the parser.
    if (empty == EmptyBody::NoFields && req.body.empty())
        return BodyReader(QJsonObject());
    const std::optional<QJsonObject> json = HttpJson::bodyObject(req, res);
    if (!json)
        return std::nullopt;
    return BodyReader(*json);
}
