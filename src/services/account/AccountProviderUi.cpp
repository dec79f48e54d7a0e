// SPDX-License-Identifier: MIT
// The entry points the sign-in screens call from QML. Outcomes reach the
// screens through the holder's own state, so the tasks are not awaited here.
#include "AccountProvider.h"

#include <QCoro/QCoroTask>

void AccountProvider::loginFromUi(const QString &email, const QString &password, const QString &language)
{
    QCoro::connect(login(email, language, password), this, [](bool) {});
}

void AccountProvider::registerFromUi(const QString &email, const QString &password, const QString &language)
{
    QCoro::connect(registerAccount(email, language, password), this, [](bool) {});
}

void AccountProvider::logoutFromUi()
{
    QCoro::connect(logout(), this, [] {});
}

void AccountProvider::cancelSignIn()
{
    if (!m_busy)
        return;
    ++m_signInAttempt;
    m_busy = false;
    emit changed();
}

QVariant AccountProvider::locationPathForHost(const QString &host) const
{
    const std::optional<LocationPath> path = lookupLocationPathByHost(host);
    if (!path)
        return {};
    return QVariantMap{{QStringLiteral("countryCode"), path->country.code},
                       {QStringLiteral("cityName"), path->city.name},
                       {QStringLiteral("trafficLogEnabled"), path->server.trafficLogEnabled}};
}

QString AccountProvider::serverLabel(const QString &server) const
{
    const std::optional<LocationPath> path = lookupLocationPathByHost(server);
    if (!path || path->country.code.isEmpty())
        return server;
    const QString country = path->country.code.toUpper();
    return path->city.name.isEmpty() ? country : country + QStringLiteral(" · ") + path->city.name;
}

QCoro::Task<QString> AccountProvider::serverLabelOnceLocated(QString server)
{
    QPointer<AccountProvider> self(this);
    if (!m_locations && m_service) {
        try {
            co_await ensureLocations();
        } catch (...) {
            // Unlocated: the server itself names it.
        }
    }
    co_return self ? self->serverLabel(server) : server;
}

void AccountProvider::passphraseLoginFromUi(const QString &accountNumber, const QString &passphrase,
                                           const QString &language)
{
    QCoro::connect(passphraseLogin(accountNumber, language, passphrase), this,
                   [this](bool ok) { emit passphraseLoginFinished(ok); });
}

void AccountProvider::passphraseSignupFromUi(const QString &language)
{
    QCoro::connect(passphraseSignup(language), this, [this](const std::optional<PassphraseSignupResult> &result) {
        if (result)
            emit passphraseSignupSucceeded(result->accountNumber, result->passphrase);
    });
}

void AccountProvider::useDefaultServerFromUi()
{
    const QString builtIn = defaultServerUrl();
    if (builtIn.isEmpty() || builtIn == serverUrlText())
        return;
    QCoro::connect(setServerUrl(builtIn), this, [] {});
}

int AccountProvider::approveQrLoginFromUi(const QString &nonce)
{
    const int request = ++m_lastApprovalRequest;
    const QString deviceLabel = (m_service ? m_service->deviceLabel() : QString()) + QStringLiteral(" (via QR)");
    // Queued, so that an answer known at once (no session) still reaches
    // a caller that has only just been given the request number.
    QCoro::connect(approveQrLogin(deviceLabel, nonce), this, [this, request](bool approved) {
        QMetaObject::invokeMethod(
            this, [this, request, approved] { emit qrLoginApprovalFinished(request, approved); },
            Qt::QueuedConnection);
    });
    return request;
}
