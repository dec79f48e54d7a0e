// SPDX-License-Identifier: MIT
#include "LockProvider.h"

#include "services/host/HostPlatform.h"
#include "services/lock/LockStoreException.h"
#include "services/lock/PinDigest.h"
#include "services/storage/PreferencesStore.h"
#include "services/storage/SecureStore.h"
#include "util/ConsoleLog.h"
#include "util/StartDetached.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace {

// Holds the app lock's state and moves it between locked and unlocked. load() takes the settings
// from the preferences and locks if the secure store has a PIN digest; setPin() and reset() change
// the stored pair and then the state to match. A PIN or the host's verification unlocks, and
// application state changes measure the time in the background to decide on locking again.
// Coroutines that touch members after a wait check a QPointer first, while the store and host must
// outlive them.
const QString LogTag = QStringLiteral("[lock] ");

// Logs the failure while building it, so code that catches the exception need not log it again.
LockStoreException storeFailure(const QString &operation, const QString &key, const SecureStoreResult &result)
{
    LockStoreException failure(operation, key, result);
    consoleLog(LogTag + failure.text());
    return failure;
}

// The entry's value, none when it is absent. The store outlives the holder.
QCoro::Task<std::optional<QString>> readEntry(SecureStore &store, QString key)
{
    const SecureStoreResult result = co_await store.read(key);
    // Absence is a normal result while other failures throw, so an unreadable store cannot be
    // mistaken for one without a PIN.
    if (result.notFound())
        co_return std::nullopt;
    if (!result.ok())
        throw storeFailure(QStringLiteral("read"), key, result);
    co_return result.value;
}

QCoro::Task<void> writeEntry(SecureStore &store, QString key, QString value)
{
    const SecureStoreResult result = co_await store.write(key, value);
    if (!result.ok())
        throw storeFailure(QStringLiteral("write"), key, result);
}

// Removing an entry that is already gone succeeds.
QCoro::Task<void> removeEntry(SecureStore &store, QString key)
{
    const SecureStoreResult result = co_await store.remove(key);
    if (!result.ok() && !result.notFound())
        throw storeFailure(QStringLiteral("remove"), key, result);
}

// After a failed digest write: puts the previous salt back (or removes the
// new one) so the stored pair stays consistent. Never throws.
QCoro::Task<void> restoreSalt(SecureStore &store, std::optional<QString> previousSalt)
{
    const QString key = LockProvider::PinSaltKey;
    try {
        if (previousSalt)
            co_await writeEntry(store, key, *previousSalt);
        else
            co_await removeEntry(store, key);
    } catch (const std::exception &) {
        // Swallowed here so that setPin() can still rethrow the digest failure that led to the
        // restore.
        consoleLog(LogTag + QStringLiteral("could not put back the previous PIN salt"));
    }
}

} // namespace

LockProvider::LockProvider(PreferencesStore &preferences, SecureStore &secureStore, HostPlatform &host, Clock clock,
                           QObject *parent)
    : QObject(parent), m_preferences(preferences), m_secureStore(secureStore), m_host(host),
      m_clock(clock ? std::move(clock) : Clock(&QDateTime::currentDateTime))
{
    connect(&m_host, &HostPlatform::localAuthChanged, this, &LockProvider::biometricAvailabilityChanged);
}

QCoro::Task<void> LockProvider::load()
{
    QPointer<LockProvider> self(this);
    // Where the host has to ask around, the answer is there by the time a
    // screen wants it.
    m_host.refreshLocalAuth();
    m_biometricEnabled = m_preferences.boolean(BiometricEnabledKey).value_or(false);
    m_requireBiometricOnConnect = m_preferences.boolean(RequireBiometricOnConnectKey).value_or(false);
    m_policy = LockPolicyExt::fromKey(m_preferences.string(PolicyKey).value_or(QString()));

    std::optional<QString> digest;
    try {
        digest = co_await readEntry(m_secureStore, PinHashKey);
    } catch (const LockStoreException &failure) {
        // Logged where it was read. Without any keyring no PIN can have
        // been set (it lives nowhere else): there is no lock to show.
        if (!self)
            co_return;
        if (failure.status() != SecureStoreResult::Status::NoBackend) {
            m_loadFailed = true;
            emit changed();
            co_return;
        }
    } catch (const std::exception &) {
        if (!self)
            co_return;
        m_loadFailed = true;
        emit changed();
        co_return;
    }
    if (!self)
        co_return;
    if (digest && !digest->isEmpty()) {
        m_pinSet = true;
        m_locked = true;
    }
    m_loaded = true;
    emit changed();
}

void LockProvider::retryLoadFromUi()
{
    if (!m_loadFailed)
        return;
    // Cleared before the new load starts, so a second call returns early unless that load has
    // failed as well.
    m_loadFailed = false;
    emit changed();
    startDetached(load());
}

QCoro::Task<bool> LockProvider::setPin(QString pin)
{
    // False means only a malformed PIN; store failures reach the caller as exceptions.
    if (!PinDigest::validFormat(pin))
        co_return false;
    QPointer<LockProvider> self(this);
    SecureStore &store = m_secureStore;
    const QString salt = PinDigest::newSalt();
    const QString digest = PinDigest::digest(pin, salt);

    // Kept so a failed digest write does not leave the old digest paired
    // with a salt it was not made with (which would lock the user out).
    const std::optional<QString> previousSalt = co_await readEntry(store, PinSaltKey);
    // The salt goes first: if this write fails, the exception leaves before the digest is touched.
    co_await writeEntry(store, PinSaltKey, salt);
    // C++ does not allow co_await inside a catch block, so the exception is carried out of it and
    // rethrown once the salt has been dealt with.
    std::exception_ptr failure;
    try {
        co_await writeEntry(store, PinHashKey, digest);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await restoreSalt(store, previousSalt);
        std::rethrow_exception(failure);
    }
    // Both entries are stored by now, so the answer is true even when the provider is gone.
    if (!self)
        co_return true;

    m_pinSet = true;
    m_locked = false;
    emit changed();
    co_return true;
}

QCoro::Task<bool> LockProvider::tryUnlockWithPin(QString pin)
{
    if (!m_pinSet)
        co_return true;
    QPointer<LockProvider> self(this);
    SecureStore &store = m_secureStore;
    const std::optional<QString> digest = co_await readEntry(store, PinHashKey);
    const std::optional<QString> salt = co_await readEntry(store, PinSaltKey);
    if (!self)
        co_return false;
    // Half a pair cannot verify any PIN, so the attempt is refused and the lock stays as it is.
    if (!digest || !salt || digest->isEmpty() || salt->isEmpty())
        co_return false;
    // Only the digest is stored, so the entered PIN is digested with the stored salt and the
    // results are compared.
    if (!PinDigest::sameDigest(PinDigest::digest(pin, *salt), *digest))
        co_return false;
    unlock();
    co_return true;
}

QCoro::Task<bool> LockProvider::tryUnlockWithBiometric(QString reason)
{
    // Verification by the host can replace entering the PIN only where a PIN exists and the user
    // has turned the option on.
    if (!m_pinSet || !m_biometricEnabled)
        co_return false;
    QPointer<LockProvider> self(this);
    const bool verified = co_await verifyUser(reason);
    if (!self || !verified)
        co_return false;
    unlock();
    co_return true;
}

// Neither checks m_requireBiometricOnConnect nor changes the lock, so the caller decides when to
// ask and what to do with the answer.
QCoro::Task<bool> LockProvider::authenticateForConnect(QString reason)
{
    const bool verified = co_await verifyUser(reason);
    co_return verified;
}

// The host shows its own prompt and error dialogs; whatever goes wrong
// (no hardware, no enrolment, a refusal) is a plain "no".
QCoro::Task<bool> LockProvider::verifyUser(QString reason)
{
    HostPlatform &host = m_host;
    try {
        const bool verified = co_await host.authenticateLocally(reason);
        co_return verified;
    } catch (const std::exception &error) {
        consoleLog(LogTag + QStringLiteral("local authentication failed: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        consoleLog(LogTag + QStringLiteral("local authentication failed"));
    }
    co_return false;
}

void LockProvider::refreshBiometricAvailability()
{
    m_host.refreshLocalAuth();
}

bool LockProvider::biometricAvailable() const
{
    try {
        // Support alone is not enough, as at least one kind must be enrolled; a host that throws
        // counts as unavailable.
        return m_host.localAuthAvailable() && !m_host.enrolledLocalAuthKinds().isEmpty();
    } catch (...) {
        return false;
    }
}

void LockProvider::lockNow()
{
    if (!m_pinSet)
        return;
    m_locked = true;
    m_backgroundedAt.reset();
    emit changed();
}

QCoro::Task<void> LockProvider::reset()
{
    QPointer<LockProvider> self(this);
    SecureStore &store = m_secureStore;
    // The digest goes first because load() judges by it whether a PIN exists. If this fails, the
    // exception leaves with the pair and the state unchanged; removing the salt first could leave
    // a digest that no PIN can match.
    co_await removeEntry(store, PinHashKey);
    // Without its digest the PIN is gone, so the state follows even when
    // the (now harmless) salt cannot be removed.
    std::exception_ptr saltFailure;
    try {
        co_await removeEntry(store, PinSaltKey);
    } catch (...) {
        saltFailure = std::current_exception();
    }
    // The state is updated before a salt failure is rethrown, so a caller may see an exception
    // although the PIN is gone.
    if (self) {
        m_preferences.setBool(BiometricEnabledKey, false);
        m_pinSet = false;
        m_biometricEnabled = false;
        m_locked = false;
        m_backgroundedAt.reset();
        emit changed();
    }
    if (saltFailure)
        std::rethrow_exception(saltFailure);
}

void LockProvider::setBiometricEnabled(bool enabled)
{
    m_biometricEnabled = enabled;
    m_preferences.setBool(BiometricEnabledKey, enabled);
    emit changed();
}

void LockProvider::setRequireBiometricOnConnect(bool required)
{
    m_requireBiometricOnConnect = required;
    m_preferences.setBool(RequireBiometricOnConnectKey, required);
    emit changed();
}

void LockProvider::setPolicy(LockPolicy policy)
{
    m_policy = policy;
    // Stored as text rather than as the enumerator's number, so reordering the enumerators leaves
    // saved choices intact.
    m_preferences.setString(PolicyKey, LockPolicyExt::key(policy));
    emit changed();
}

void LockProvider::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    // Without a finished load and a PIN there is nothing to lock, so no background time is
    // recorded.
    if (!m_loaded || !m_pinSet)
        return;
    switch (state) {
    case Qt::ApplicationInactive:
    case Qt::ApplicationSuspended:
        // A second background event keeps the first time.
        if (!m_backgroundedAt)
            m_backgroundedAt = m_clock();
        return;
    case Qt::ApplicationActive:
        returnToForeground();
        return;
    // Being hidden neither starts nor ends the measured time.
    case Qt::ApplicationHidden:
        return;
    }
}

void LockProvider::returnToForeground()
{
    // Takes the time and clears it in one step, so each return ends the measurement even when it
    // does not lock, and the next absence starts from its own time.
    const std::optional<QDateTime> since = std::exchange(m_backgroundedAt, std::nullopt);
    if (m_locked || !since)
        return;
    const std::optional<std::chrono::seconds> threshold = LockPolicyExt::threshold(m_policy);
    // OnStartupOnly has no threshold, so a return never locks under it.
    if (!threshold)
        return;
    // Immediate engages on every return, even when the clock went backwards.
    const qint64 away = since->msecsTo(m_clock());
    // With After5m the limit is 300000 ms: 299999 ms away stays unlocked, 300000 ms locks.
    if (m_policy != LockPolicy::Immediate && away < std::chrono::milliseconds(*threshold).count())
        return;
    m_locked = true;
    emit changed();
}

void LockProvider::unlock()
{
    m_locked = false;
    // Background time is recorded while locked too; left in place, it could lock the application
    // again at the next activation, right after the user unlocked it.
    m_backgroundedAt.reset();
    emit changed();
}
