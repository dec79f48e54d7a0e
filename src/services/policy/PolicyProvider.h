// SPDX-License-Identifier: MIT
#pragma once

#include "PersonalRule.h"
#include "PersonalRuleModel.h"
#include "PolicyCategoryModel.h"
#include "PolicyStatus.h"
#include "PolicyTiming.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

class AccountProvider;
class HalvexBridge;
class PreferencesStore;

// The routing policy as the screens see it: the core's policy status
// (polled), the user's category switches (forwarded to the core), and the
// user's personal domain rules with their storage. While the account is
// signed in the personal rules live on the account server (and reach the
// core with every configuration); while it is not they live in the local
// preferences, and they move to the server at the next sign-in. Sign-out
// drops the account's list from view.
class PolicyProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application root")
    // Whether a bundle is in force, and why not (PolicyStatus::reason).
    Q_PROPERTY(bool statusActive READ statusActive NOTIFY changed)
    Q_PROPERTY(QString statusReason READ statusReason NOTIFY changed)
    Q_PROPERTY(PolicyCategoryModel *categories READ categories CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // "" when there is no error.
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY changed)
    Q_PROPERTY(PersonalRuleModel *personalRules READ personalRules CONSTANT)
    Q_PROPERTY(qint64 totalActiveRules READ totalActiveRules NOTIFY changed)
    Q_PROPERTY(bool serverBacked READ serverBacked NOTIFY changed)

public:
    using Timing = PolicyTiming;

    static inline const QString PersonalRulesKey = QStringLiteral("policy_personal_rules_v1");
    static inline const QString DomainRequired = QStringLiteral("domain_required");
    static inline const QString Duplicate = QStringLiteral("duplicate");

    // Starts reading the local personal rules and polls the status every
    // timing.initialPoll.
    PolicyProvider(HalvexBridge &bridge, PreferencesStore &preferences, Timing timing = {}, QObject *parent = nullptr);
    ~PolicyProvider() override;

    const PolicyStatus &status() const { return m_status; }
    bool loading() const { return m_loading; }
    std::optional<QString> lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    // A copy: callers cannot change the holder's list.
    QList<PersonalRule> personal() const { return m_personal; }
    qint64 totalActiveRules() const { return m_status.activeRuleCount + m_personal.size(); }
    // An account is attached and has both a session and a service.
    bool serverBacked() const;
    bool polling() const { return m_pollTimer.isActive(); }
    std::chrono::milliseconds pollInterval() const { return m_pollTimer.intervalAsDuration(); }

    bool statusActive() const { return m_status.active; }
    QString statusReason() const { return m_status.reason; }
    PolicyCategoryModel *categories() const { return m_categories; }
    PersonalRuleModel *personalRules() const { return m_personalRules; }

    // Reads the status from the core again; forceRemote first has the core
    // download its bundle again (its error is ignored). A status that cannot
    // be read becomes PolicyStatus::parseError() with "parse: <error>" in
    // lastError.
    QCoro::Task<void> refresh(bool forceRemote = false);
    Q_INVOKABLE void refreshFromUi(bool forceRemote = false);

    // Calls refresh() every interval, replacing any earlier timer.
    void startPolling(std::chrono::milliseconds interval);
    // With the screen's default interval.
    Q_INVOKABLE void startPolling();
    Q_INVOKABLE void stopPolling();

    // The core's error text, or none on success (the status is then read
    // again).
    QCoro::Task<std::optional<QString>> setCategoryEnabled(QString code, bool enabled);
    QCoro::Task<std::optional<QString>> clearCategoryOverride(QString code);

    // None on success, "domain_required" or "duplicate". The domain is
    // trimmed and lower-cased. Saving errors are thrown after the in-memory
    // list has changed.
    QCoro::Task<std::optional<QString>> addPersonalRule(QString domain, QString action);
    // Removes every rule of exactly that domain and saves (also when none
    // was there).
    QCoro::Task<void> removePersonalRule(QString domain);

    // QML: the outcome arrives as operationFailed() when there is an error.
    Q_INVOKABLE void setCategoryEnabledFromUi(const QString &code, bool enabled);
    Q_INVOKABLE void clearCategoryOverrideFromUi(const QString &code);
    Q_INVOKABLE void addPersonalRuleFromUi(const QString &domain, const QString &action);
    Q_INVOKABLE void removePersonalRuleFromUi(const QString &domain);

    // From the server while server-backed (falling back to the local list on
    // any error), otherwise from the local list.
    QCoro::Task<void> loadPersonal();
    void forgetAccountRules();

    // Called by the root whenever the account holder notifies. A new
    // sign-in merges the local rules into the server's; later calls while
    // signed in take the overlay of the account's configuration. Completes
    // when that work is done (the root does not wait).
    QCoro::Task<void> attachAccount(AccountProvider &account);

    // Stops the poll timer.
    void dispose();

signals:
    void changed();
    // An error text or code from a *FromUi operation.
    void operationFailed(const QString &error);

private:
    QList<PersonalRule> readLocal() const;
    void writeLocal(const QList<PersonalRule> &rules);
    QCoro::Task<void> savePersonal();
    QCoro::Task<void> reconcileAfterSignIn();
    void syncFromConfiguration();
    // Brings the models to the status and rules just changed.
    void updateModels();
    std::optional<QString> runCoreSwitch(const std::function<std::optional<QString>()> &call);
    QCoro::Task<std::optional<QString>> switchCategory(std::function<std::optional<QString>()> call);
    void reportFailure(QCoro::Task<std::optional<QString>> &&operation);

    HalvexBridge &m_bridge;
    PreferencesStore &m_preferences;
    Timing m_timing;

    PolicyStatus m_status;
    bool m_loading = false;
    std::optional<QString> m_lastError;
    QList<PersonalRule> m_personal;
    PolicyCategoryModel *m_categories;
    PersonalRuleModel *m_personalRules;

    QPointer<AccountProvider> m_account;
    bool m_hadSession = false;
    QTimer m_pollTimer;
};
