// SPDX-License-Identifier: MIT
#include "NoticeRoutes.h"

#include "AuthGuard.h"
#include "HttpJson.h"
#include "StateStore.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Serves announcements and the latest release per platform from the shared state store. Each
// handler works on the state inside a store callback, takes a plain result out of it, and writes
// the HTTP response afterwards. Dismissing an announcement records its id on the account, and the
// listing leaves out the ids recorded there. This language is used when an announcement has no
// text in the requested one.
const QString FallbackLanguage = QStringLiteral("en");

// Keeps only the primary part of a language tag, in lower case: "pt-BR" becomes "pt" and "EN_us"
// becomes "en". A tag without a separator is kept whole.
QString languageOf(const QString &requested)
{
    QString code = requested.trimmed().toLower();
    static const QRegularExpression separator(QStringLiteral("[-_]"));
    const qsizetype cut = code.indexOf(separator);
    if (cut >= 0)
        code.truncate(cut);
    return code;
}

} // namespace

NoticeRoutes::NoticeRoutes(RouteContext &context) : m_context(context) { }

void NoticeRoutes::registerOn(httplib::Server &server)
{
    // The handlers capture this object, so it must outlive their use by the server.
    AuthGuard &auth = m_context.auth;
    server.Get("/api/v1/me/announcements",
               auth.wrap([this](const auto &req, auto &res, const Principal &p) { announcements(req, res, p); }));
    server.Post(R"(/api/v1/me/announcements/([^/]+)/dismiss)",
                auth.wrap([this](const auto &req, auto &res, const Principal &p) { dismiss(req, res, p); }));
    // The only route here without the auth wrapper, so it answers without a principal.
    server.Get(R"(/api/v1/public/updates/([^/]+))", [this](const auto &req, auto &res) { latestUpdate(req, res); });
}

void NoticeRoutes::announcements(const httplib::Request &req, httplib::Response &res, const Principal &principal)
{
    const QString language = languageOf(HttpJson::param(req, "lang"));
    const QJsonArray items = m_context.store.access([&](ServerState &state) {
        QJsonArray out;
        // The account may be null; nothing is filtered out then.
        const Account *account = state.accountById(principal.accountId);
        for (const Announcement &announcement : state.announcements) {
            if (account && account->dismissedAnnouncements.contains(announcement.id))
                continue;
            // The language is chosen for each announcement separately, so one list can mix
            // locales; the "locale" field reports which one was picked.
            const QString locale = announcement.texts.contains(language) ? language : FallbackLanguage;
            const AnnouncementText text = announcement.texts.value(locale);
            out.append(QJsonObject{
                {"id", announcement.id},
                {"style", announcement.style},
                {"title", text.title},
                {"body", text.body},
                {"cta_url", announcement.ctaUrl.isEmpty() ? QString() : m_context.absoluteUrl(announcement.ctaUrl)},
                {"cta_label", text.ctaLabel},
                {"dismissible", announcement.dismissible},
                {"locale", locale}});
        }
        return out;
    });
    HttpJson::reply(res, 200, {{"announcements", items}});
}

void NoticeRoutes::dismiss(const httplib::Request &req, httplib::Response &res, const Principal &principal)
{
    const QString id = HttpJson::pathMatch(req, 1);
    enum class Outcome { Dismissed, Unknown, Fixed };
    // The callback only reports an outcome, and the switch below turns it into a status. The id is
    // looked up before the dismissible flag, so an unknown id gives 404 and a fixed announcement
    // 409.
    const Outcome outcome = m_context.store.update([&](ServerState &state) {
        const auto it = std::find_if(state.announcements.begin(), state.announcements.end(),
                                     [&](const Announcement &a) { return a.id == id; });
        if (it == state.announcements.end())
            return Outcome::Unknown;
        if (!it->dismissible)
            return Outcome::Fixed;
        Account *account = state.accountById(principal.accountId);
        // The check keeps ids from piling up: a second dismissal changes nothing and still answers
        // 204.
        if (account && !account->dismissedAnnouncements.contains(id))
            account->dismissedAnnouncements << id;
        return Outcome::Dismissed;
    });
    switch (outcome) {
    case Outcome::Dismissed:
        HttpJson::noContent(res);
        return;
    case Outcome::Unknown:
        HttpJson::error(res, 404, QStringLiteral("not_found"), QStringLiteral("No such announcement"));
        return;
    case Outcome::Fixed:
        HttpJson::error(res, 409, QStringLiteral("not_dismissible"),
                        QStringLiteral("This announcement cannot be dismissed"));
        return;
    }
}

void NoticeRoutes::latestUpdate(const httplib::Request &req, httplib::Response &res)
{
    // Lower-cased before the lookup, so "Linux" and "linux" find the same entry; the reply carries
    // the lower-case form as well.
    const QString platform = HttpJson::pathMatch(req, 1).toLower();
    const std::optional<UpdateRelease> release =
        m_context.store.access([&](ServerState &state) -> std::optional<UpdateRelease> {
            // Uses find so that an unknown platform adds no entry to the state. The release is
            // copied into the optional, so the reply below does not depend on the state any more.
            const auto it = state.updates.find(platform);
            return it == state.updates.end() ? std::nullopt : std::optional(it->second);
        });
    if (!release) {
        HttpJson::error(res, 404, QStringLiteral("unknown_platform"), QStringLiteral("No releases for this platform"));
        return;
    }
    HttpJson::reply(res, 200,
                    {{"platform", platform},
                     {"version", release->version},
                     {"url", m_context.absoluteUrl(release->url)},
                     {"display_name", release->displayName}});
}
