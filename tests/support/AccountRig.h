// SPDX-License-Identifier: MIT
#pragma once

#include "services/account/AccountProvider.h"
#include "services/storage/MemoryPreferencesStore.h"
#include "services/storage/MemorySecureStore.h"
#include "support/AwaitTask.h"
#include "support/StubHostPlatform.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <stdexcept>

// An account holder whose configuration the test chooses, standing in for
// the configuration sync of the account layer: it neither fetches the
// configuration nor the location catalogue, so the requests and core calls
// a test counts are those of the holder under test.
class ConfiguredAccountProvider : public AccountProvider {
public:
    using AccountProvider::AccountProvider;

    std::optional<QJsonObject> configJson() const override { return config; }
    QCoro::Task<void> refreshConfig() override { co_return; }

    std::optional<QJsonObject> config;

protected:
    void startLocationLoad() override { }
};

// One client installation for the holders that follow the account: its
// stores, a Windows-like host and an account holder against `baseUrl`.
class AccountRig {
public:
    // settings: the holder's built-in values, with baseUrl as its server.
    AccountRig(const QString &baseUrl, HalvexBridge &bridge, AccountProviderSettings settings = {})
        : host(folder.path())
    {
        settings.defaultBaseUrl = baseUrl;
        account = std::make_unique<ConfiguredAccountProvider>(preferences, secure, bridge, host,
                                                              AccountProvider::Clock{}, settings);
        AwaitTask::run(account->load());
    }

    // Registers a fresh e-mail account and signs in with it.
    void signUp(const QString &email, const QString &password = QStringLiteral("correct horse 1"))
    {
        if (!AwaitTask::run(account->registerAccount(email, QStringLiteral("en"), password)))
            throw std::runtime_error(("registration failed: " + account->loginErrorText()).toStdString());
    }

    void signIn(const QString &email, const QString &password = QStringLiteral("correct horse 1"))
    {
        if (!AwaitTask::run(account->login(email, QStringLiteral("en"), password)))
            throw std::runtime_error(("sign-in failed: " + account->loginErrorText()).toStdString());
    }

    void signOut() { AwaitTask::run(account->logout()); }

    QTemporaryDir folder;
    MemoryPreferencesStore preferences;
    MemorySecureStore secure;
    StubHostPlatform host;
    std::unique_ptr<ConfiguredAccountProvider> account;
};
