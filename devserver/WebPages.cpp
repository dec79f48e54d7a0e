// SPDX-License-Identifier: MIT
#include "WebPages.h"

#include "Clock.h"
#include "HttpJson.h"
#include "Secrets.h"
#include "StateStore.h"

namespace {

// Serves small HTML pages and redeems web hand-off codes. A code is looked up and removed in one
// store access, and the outcome then becomes either a redirect to the stored return path or an
// "expired" page. The remaining routes share one placeholder page that shows the requested path.
std::string html(const QString &title, const QString &text)
{
    // Both values are filled in by one arg() call, so a "%2" inside the title is not taken for a
    // placeholder. Escaping matters because the text can contain the request path.
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body><h1>%1</h1><p>%2</p></body></html>")
        .arg(title.toHtmlEscaped(), text.toHtmlEscaped())
        .toStdString();
}

} // namespace

WebPages::WebPages(RouteContext &context) : m_context(context) { }

void WebPages::registerOn(httplib::Server &server)
{
    server.Get("/auth/handoff", [this](const auto &req, auto &res) { handoff(req, res); });
    // Matches the whole path: "/en" and "/en/x" fit the two-letter form, "/eng" does not.
    server.Get(R"(/(app|download|[a-z]{2})(/[^?]*)?)", [](const auto &req, auto &res) { page(req, res); });
    server.Get("/", [](const auto &req, auto &res) { page(req, res); });
}

void WebPages::handoff(const httplib::Request &req, httplib::Response &res)
{
    const QString code = HttpJson::param(req, "code");
    const QDateTime now = m_context.clock.now();
    // The code works once: it is removed whether or not it is still valid.
    const std::optional<QString> returnTo = m_context.store.access([&](ServerState &state) -> std::optional<QString> {
        // Grants are keyed by the hash of the code, so the received code is hashed before the
        // lookup.
        const auto it = state.handoffs.find(Secrets::sha256Hex(code));
        if (code.isEmpty() || it == state.handoffs.end())
            return std::nullopt;
        // Copied before the erase, which invalidates the iterator.
        const WebHandoffGrant grant = it->second;
        state.handoffs.erase(it);
        // A grant expiring exactly now is already expired.
        if (grant.expiresAt <= now)
            return std::nullopt;
        return grant.returnTo;
    });
    if (!returnTo) {
        // Unknown, used and expired codes get the same answer.
        res.status = 410;
        res.set_content(
            html(QStringLiteral("Link expired"), QStringLiteral("This sign-in link has expired or was already used.")),
            "text/html; charset=utf-8");
        return;
    }
    res.status = 302;
    res.set_header("Location", (m_context.origin + *returnTo).toStdString());
}

void WebPages::page(const httplib::Request &req, httplib::Response &res)
{
    res.status = 200;
    res.set_content(
        html(QStringLiteral("Halvex"), QStringLiteral("Account server emulator page: ") + HttpJson::fromStd(req.path)),
        "text/html; charset=utf-8");
}
