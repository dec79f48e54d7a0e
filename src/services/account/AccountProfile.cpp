// SPDX-License-Identifier: MIT
#include "AccountProfile.h"

#include "AccountServer.h"
#include "AccountSession.h"
#include "AuthException.h"
#include "services/storage/PreferencesStore.h"

#include <QJsonDocument>
#include <QPointer>

AccountProfile::AccountProfile(PreferencesStore &preferences, const AccountServer &server, AccountSession &session,
                               QObject *parent)
    : QObject(parent), m_preferences(preferences), m_server(server), m_session(session)
{
}

void AccountProfile::readCache()
{
    const std::optional<QString> text = m_preferences.string(MeCacheKey);
    if (!text)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject())
        return;
    try {
        m_me = MeResponse::fromJson(document.object());
    } catch (const std::exception &) {
        // A damaged cache only means no profile until the first pull.
    }
}

void AccountProfile::writeCache(const MeResponse &me)
{
    m_preferences.setString(MeCacheKey,
                            QString::fromUtf8(QJsonDocument(me.toCacheJson()).toJson(QJsonDocument::Compact)));
}

void AccountProfile::eraseCache()
{
    m_preferences.remove(MeCacheKey);
}

QCoro::Task<AccountAnswer> AccountProfile::pull()
{
    if (!m_server.service() || !m_session.current())
        co_return AccountAnswer::Dropped;
    QPointer<AccountProfile> self(this);
    const Generation::Stamp session = m_session.stamp();
    AccountSession::Authorized<MeResponse> getMe = [](AccountService &service, QString accessToken) {
        return service.getMe(accessToken);
    };
    try {
        const MeResponse me = co_await m_session.withAccess(std::move(getMe));
        if (!self || !session.current())
            co_return AccountAnswer::Dropped;
        m_me = me;
        writeCache(me);
        emit changed();
        co_return AccountAnswer::Applied;
    } catch (const AuthException &) {
        // Judged below, outside the handler.
    } catch (...) {
        co_return AccountAnswer::Kept;
    }
    co_return self &&session.current() ? AccountAnswer::Rejected : AccountAnswer::Dropped;
}
