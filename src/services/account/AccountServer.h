// SPDX-License-Identifier: MIT
#pragma once

#include "AccountClock.h"
#include "AccountProviderSettings.h"
#include "AccountService.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class HostPlatform;
class PreferencesStore;

// The API base URL in use and the REST client made for it. A built-in
// default wins over a stored URL; changed() follows a switch.
class AccountServer : public QObject {
    Q_OBJECT
public:
    static inline const QString ServerUrlKey = QStringLiteral("halvex.account.server_url");

    AccountServer(PreferencesStore &preferences, HostPlatform &host, AccountClock clock,
                  const AccountProviderSettings &settings, QObject *parent = nullptr);

    std::optional<QString> url() const { return m_url; }
    QString urlText() const { return m_url.value_or(QString()); }
    QString defaultUrl() const { return m_settings.defaultBaseUrl.trimmed(); }
    // The base URL (or the built-in default) without a trailing "/api".
    QString webOrigin() const;
    // Null without a base URL.
    std::shared_ptr<AccountService> service() const { return m_service; }

    // Reads the stored URL and lets the built-in one win (silent: part of
    // loading).
    void settle();
    // Whether `url`, trimmed, is another server than the one in use.
    bool differsFrom(const QString &url) const { return urlText() != url.trimmed(); }
    // Uses and stores `url` (trimmed); an empty one leaves no service.
    void use(const QString &url);

signals:
    void changed();

private:
    std::shared_ptr<AccountService> createService(const QString &baseUrl) const;

    PreferencesStore &m_preferences;
    HostPlatform &m_host;
    AccountClock m_clock;
    const AccountProviderSettings &m_settings;
    std::optional<QString> m_url;
    std::shared_ptr<AccountService> m_service;
};
