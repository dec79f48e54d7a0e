// SPDX-License-Identifier: MIT
#pragma once

#include "AccountAnswer.h"
#include "MeResponse.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class AccountServer;
class AccountSession;
class PreferencesStore;

// The signed-in user's profile (GET /v1/me) and its cache in the
// preferences, which shows it before the first pull answers.
class AccountProfile : public QObject {
    Q_OBJECT
public:
    static inline const QString MeCacheKey = QStringLiteral("halvex.account.me_cache");

    AccountProfile(PreferencesStore &preferences, const AccountServer &server, AccountSession &session,
                   QObject *parent = nullptr);

    const std::optional<MeResponse> &me() const { return m_me; }

    // load(): the cached profile; a damaged cache leaves none.
    void readCache();
    // Fetches and caches the profile; changed() follows a new one.
    QCoro::Task<AccountAnswer> pull();
    // Sign-out: forget() in memory at once (silent: the holder announces the
    // whole sign-out), eraseCache() once the session is gone from storage.
    void forget() { m_me.reset(); }
    void eraseCache();

signals:
    void changed();

private:
    void writeCache(const MeResponse &me);

    PreferencesStore &m_preferences;
    const AccountServer &m_server;
    AccountSession &m_session;
    std::optional<MeResponse> m_me;
};
