// SPDX-License-Identifier: MIT
#pragma once

#include "services/lock/LockPolicy.h"
#include "services/tunnel/ConnectVerifier.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class HostPlatform;
class PreferencesStore;
class SecureStore;

// The app lock: a 4-to-6-digit PIN kept as a salted digest in the secure
// store, optional unlock by the operating system's verification, the policy
// that decides when the lock engages again after the application went to
// the background, and the verification the tunnel asks for before a connect.
//
// The application always starts locked while a PIN is set. `locked` is only
// ever true while `pinSet` is. A failing secure store (not a missing entry)
// surfaces as LockStoreException from the operation that met it.
class LockProvider : public QObject, public ConnectVerifier {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application root")
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    // The secure store would not give the PIN's state at start: nothing
    // behind the lock can be shown until a retry succeeds.
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
    Q_PROPERTY(bool pinSet READ pinSet NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(bool biometricEnabled READ biometricEnabled WRITE setBiometricEnabled NOTIFY changed)
    Q_PROPERTY(
        bool requireBiometricOnConnect READ requireBiometricOnConnect WRITE setRequireBiometricOnConnect NOTIFY changed)
    Q_PROPERTY(LockPolicy policy READ policy WRITE setPolicy NOTIFY changed)

public:
    using Clock = std::function<QDateTime()>;

    static inline const QString PinHashKey = QStringLiteral("lock_pin_hash");
    static inline const QString PinSaltKey = QStringLiteral("lock_pin_salt");
    static inline const QString BiometricEnabledKey = QStringLiteral("lock_biometric_enabled");
    static inline const QString RequireBiometricOnConnectKey = QStringLiteral("lock_require_biometric_on_connect");
    static inline const QString PolicyKey = QStringLiteral("lock_policy");

    // clock: the local time (QDateTime::currentDateTime when empty).
    LockProvider(PreferencesStore &preferences, SecureStore &secureStore, HostPlatform &host, Clock clock = {},
                 QObject *parent = nullptr);

    // Reads the settings and whether a digest is stored; starts locked when
    // one is. Lifecycle events count only once this has finished.
    QCoro::Task<void> load();

    // False, with nothing stored, for a PIN of the wrong format; otherwise
    // stores a fresh salt, then the digest, and unlocks.
    QCoro::Task<bool> setPin(QString pin);
    // True (and unlocked) when the PIN matches the stored digest; true at
    // once when no PIN is set. No attempt counter: the screens own that.
    QCoro::Task<bool> tryUnlockWithPin(QString pin);
    // True (and unlocked) when a PIN is set, biometric unlock is allowed and
    // the operating system's verification succeeds.
    QCoro::Task<bool> tryUnlockWithBiometric(QString reason);
    // One verification, whatever the lock state; any error gives false.
    QCoro::Task<bool> authenticateForConnect(QString reason) override;
    // Whether the operating system can verify the user on this machine, as
    // far as the host knows now. refreshBiometricAvailability() has the host
    // look again; biometricAvailabilityChanged() follows a change.
    Q_INVOKABLE bool biometricAvailable() const;
    Q_INVOKABLE void refreshBiometricAvailability();
    // The screens' entry points. Each starts one operation and gives its
    // request number; the outcome arrives by the matching signal with that
    // number, so a screen that has gone simply never hears it. A failing
    // secure store counts as a refusal (false).
    Q_INVOKABLE int checkPinFromUi(const QString &pin);
    Q_INVOKABLE int unlockWithBiometricFromUi(const QString &reason);
    Q_INVOKABLE int setPinFromUi(const QString &pin);
    Q_INVOKABLE int resetFromUi();
    // Engages the lock at once when a PIN is set.
    Q_INVOKABLE void lockNow();
    // After a failed load: reads the lock's state again.
    Q_INVOKABLE void retryLoadFromUi();
    // Removes the PIN and turns the lock and biometric unlock off; keeps the
    // policy and the connect requirement.
    QCoro::Task<void> reset();

    void setBiometricEnabled(bool enabled);
    void setRequireBiometricOnConnect(bool required);
    void setPolicy(LockPolicy policy);

    // Called by the application root on every change of the application's
    // state: inactive or suspended starts the background time (the first
    // one counts), active decides whether the lock engages.
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    bool loaded() const { return m_loaded; }
    bool loadFailed() const { return m_loadFailed; }
    bool pinSet() const { return m_pinSet; }
    bool locked() const { return m_locked; }
    bool biometricEnabled() const { return m_biometricEnabled; }
    bool requireBiometricOnConnect() const override { return m_requireBiometricOnConnect; }
    LockPolicy policy() const { return m_policy; }
    std::optional<QDateTime> backgroundedAt() const { return m_backgroundedAt; }

signals:
    void changed();
    void biometricAvailabilityChanged();
    void pinChecked(int request, bool unlocked);
    void biometricUnlockFinished(int request, bool unlocked);
    void pinSaved(int request, bool saved);
    void resetFinished(int request, bool done);

private:
    QCoro::Task<bool> verifyUser(QString reason);
    using Outcome = void (LockProvider::*)(int request, bool result);
    int startFromUi(QCoro::Task<bool> operation, Outcome outcome);
    void unlock();
    void returnToForeground();

    PreferencesStore &m_preferences;
    SecureStore &m_secureStore;
    HostPlatform &m_host;
    Clock m_clock;

    bool m_loaded = false;
    bool m_loadFailed = false;
    bool m_pinSet = false;
    bool m_biometricEnabled = false;
    LockPolicy m_policy = LockPolicy::Immediate;
    bool m_locked = false;
    bool m_requireBiometricOnConnect = false;
    std::optional<QDateTime> m_backgroundedAt;
    int m_lastRequest = 0;
};
