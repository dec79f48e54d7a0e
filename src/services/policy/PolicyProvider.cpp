// SPDX-License-Identifier: MIT
#include "PolicyProvider.h"

#include "services/account/AccountProvider.h"
#include "services/core/CoreCallError.h"
#include "services/core/HalvexBridge.h"
#include "services/storage/PreferencesStore.h"
#include "util/StartDetached.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

// Keeps the policy status read from the core and the user's personal rules, and copies both into
// list models at each changed(). The timer and the QML entry points start coroutines: refresh()
// replaces the status, and the rule methods edit m_personal, announce it and then save. Rules are
// kept with the account while it is signed in and has a service, otherwise in the preferences;
// attachAccount() handles the passage between them. Coroutines that use members after a wait first
// check through a QPointer that the provider still exists.
QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Compares exactly, case included, so a new domain has to be normalized before it is looked up.
bool holdsDomain(const QList<PersonalRule> &rules, const QString &domain)
{
    return std::any_of(rules.begin(), rules.end(), [&](const PersonalRule &rule) { return rule.domain == domain; });
}

} // namespace

// The models are children of the provider and die with it. updateModels() must be connected before
// loadPersonal() is called: without an account that coroutine runs to its end at once and emits
// changed() inside the constructor.
PolicyProvider::PolicyProvider(HalvexBridge &bridge, PreferencesStore &preferences, Timing timing, QObject *parent)
    : QObject(parent), m_bridge(bridge), m_preferences(preferences), m_timing(timing),
      m_categories(new PolicyCategoryModel(this)), m_personalRules(new PersonalRuleModel(this))
{
    // Every change of the status or the rules is announced by changed().
    connect(this, &PolicyProvider::changed, this, &PolicyProvider::updateModels);
    // A tick only rereads the core's status; it does not ask for a remote refresh.
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { refreshFromUi(false); });
    // No account is attached yet, so this reads the local list.
    startDetached(loadPersonal());
    startPolling(m_timing.initialPoll);
}

PolicyProvider::~PolicyProvider() = default;

// Asked anew at each load and save, so signing out or losing the service sends the next one to the
// preferences.
bool PolicyProvider::serverBacked() const
{
    return m_account && m_account->signedIn() && m_account->hasService();
}

void PolicyProvider::updateModels()
{
    m_categories->replaceRows(m_status.categories);
    m_personalRules->replaceRows(m_personal);
}

// ---- Status -----------------------------------------------------------------

QCoro::Task<void> PolicyProvider::refresh(bool forceRemote)
{
    QPointer<PolicyProvider> self(this);
    HalvexBridge &bridge = m_bridge;
    m_loading = true;
    m_lastError.reset();
    // Shows the loading state with the old error cleared; the previous status stays in view until
    // the new one replaces it.
    emit changed();

    if (forceRemote) {
        try {
            co_await bridge.refreshPolicy();
        } catch (...) {
            // The status below tells whether the bundle is there.
        }
        if (!self)
            co_return;
    }

    try {
        m_status = PolicyStatus::fromJsonText(bridge.getPolicyStatus().toUtf8());
    } catch (...) {
        // A failure here replaces the old status, so views do not go on showing a stale one as
        // current.
        m_status = PolicyStatus::parseError();
        m_lastError = QStringLiteral("parse: ") + failureText(std::current_exception());
    }
    m_loading = false;
    emit changed();
}

void PolicyProvider::refreshFromUi(bool forceRemote)
{
    startDetached(refresh(forceRemote));
}

void PolicyProvider::startPolling(std::chrono::milliseconds interval)
{
    // One timer serves both intervals, so the latest call decides the pace.
    m_pollTimer.stop();
    m_pollTimer.start(interval);
}

void PolicyProvider::startPolling()
{
    startPolling(m_timing.screenPoll);
}

void PolicyProvider::stopPolling()
{
    m_pollTimer.stop();
}

void PolicyProvider::dispose()
{
    stopPolling();
}

// ---- Category switches --------------------------------------------------------

std::optional<QString> PolicyProvider::runCoreSwitch(const std::function<std::optional<QString>()> &call)
{
    // No value means success. Only a CoreCallError becomes text; other exceptions pass through to
    // whoever awaits the operation.
    try {
        return call();
    } catch (const CoreCallError &error) {
        return error.text();
    }
}

QCoro::Task<std::optional<QString>> PolicyProvider::switchCategory(std::function<std::optional<QString>()> call)
{
    // The core is called before the first wait, and only a success rereads the status.
    const std::optional<QString> error = runCoreSwitch(call);
    if (!error)
        co_await refresh();
    co_return error;
}

QCoro::Task<std::optional<QString>> PolicyProvider::setCategoryEnabled(QString code, bool enabled)
{
    HalvexBridge &bridge = m_bridge;
    // This function is no coroutine and its parameters end when it returns, so the lambda holds
    // its own copies of code and enabled.
    return switchCategory([&bridge, code, enabled] { return bridge.setPolicyCategoryEnabled(code, enabled); });
}

QCoro::Task<std::optional<QString>> PolicyProvider::clearCategoryOverride(QString code)
{
    HalvexBridge &bridge = m_bridge;
    return switchCategory([&bridge, code] { return bridge.clearPolicyCategoryOverride(code); });
}

// ---- Personal rules -------------------------------------------------------------

QCoro::Task<std::optional<QString>> PolicyProvider::addPersonalRule(QString domain, QString action)
{
    // " Example.COM " becomes "example.com", and is then refused if that domain is already listed.
    const QString normalized = domain.trimmed().toLower();
    if (normalized.isEmpty())
        co_return DomainRequired;
    if (holdsDomain(m_personal, normalized))
        co_return Duplicate;
    // The rule shows before it is saved, and a save that throws does not take it out again.
    m_personal.append({normalized, action});
    emit changed();
    co_await savePersonal();
    co_return std::nullopt;
}

QCoro::Task<void> PolicyProvider::removePersonalRule(QString domain)
{
    // Removes all rules with exactly this domain. The text is not normalized here, so it must be
    // given as the list holds it.
    m_personal.removeIf([&](const PersonalRule &rule) { return rule.domain == domain; });
    emit changed();
    co_await savePersonal();
}

QCoro::Task<void> PolicyProvider::savePersonal()
{
    // Either way the whole list is written, not just the change.
    if (serverBacked()) {
        // The account holder outlives this call (the root owns both).
        co_await m_account->savePolicyOverlay(m_personal);
        co_return;
    }
    writeLocal(m_personal);
}

QList<PersonalRule> PolicyProvider::readLocal() const
{
    QList<PersonalRule> rules;
    for (const QString &text : m_preferences.stringList(PersonalRulesKey).value_or(QStringList())) {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        // Each stored text is one rule, so an unreadable one is skipped without losing the others.
        if (!document.isObject())
            continue;
        if (const std::optional<PersonalRule> rule = PersonalRule::fromStoredJson(document.object()))
            rules.append(*rule);
    }
    return rules;
}

void PolicyProvider::writeLocal(const QList<PersonalRule> &rules)
{
    QStringList texts;
    for (const PersonalRule &rule : rules)
        texts.append(QString::fromUtf8(rule.toStoredJsonText()));
    m_preferences.setStringList(PersonalRulesKey, texts);
}

QCoro::Task<void> PolicyProvider::loadPersonal()
{
    QPointer<PolicyProvider> self(this);
    if (serverBacked()) {
        QPointer<AccountProvider> account = m_account;
        try {
            const std::optional<QJsonObject> policy = co_await account->fetchPolicyPref();
            if (!self)
                co_return;
            if (policy) {
                const QJsonValue overlay = policy->value(QStringLiteral("overlay"));
                // A missing or null overlay is a valid empty list, since toArray() then gives an
                // empty array. Another kind of value throws into the catch below, and so leads to
                // the local list.
                if (!overlay.isUndefined() && !overlay.isNull() && !overlay.isArray())
                    throw std::runtime_error("\"overlay\" must be a list");
                // If readOverlay() throws, the assignment does not happen and m_personal is
                // untouched.
                m_personal = PersonalRule::readOverlay(overlay.toArray());
                emit changed();
                co_return;
            }
        } catch (...) {
            // The local list below stands in for the server's.
        }
        // The fetch may also have failed after the provider was destroyed, so this path needs its
        // own check.
        if (!self)
            co_return;
    }
    m_personal = readLocal();
    emit changed();
}

// ---- Following the account ----------------------------------------------------------

QCoro::Task<void> PolicyProvider::attachAccount(AccountProvider &account)
{
    // Must be read before the assignments below overwrite it. Signed in to signed out drops the
    // account's rules, signed out to signed in merges the local ones, staying signed in only
    // follows the configuration, and staying signed out does nothing.
    const bool hadSession = m_account && m_hadSession;
    m_account = &account;
    m_hadSession = account.signedIn();
    if (!m_hadSession) {
        // The list shown was the account's: it must not stay in view, nor
        // be merged into whichever account signs in next.
        if (hadSession)
            forgetAccountRules();
        co_return;
    }
    if (!hadSession) {
        co_await reconcileAfterSignIn();
        co_return;
    }
    syncFromConfiguration();
}

void PolicyProvider::forgetAccountRules()
{
    m_personal = readLocal();
    emit changed();
}

QCoro::Task<void> PolicyProvider::reconcileAfterSignIn()
{
    QPointer<PolicyProvider> self(this);
    // Read apart from m_personal, which loadPersonal() is about to replace with the server's list.
    const QList<PersonalRule> local = readLocal();
    co_await loadPersonal();
    if (!self || !serverBacked() || local.isEmpty())
        co_return;

    bool appended = false;
    // With a.com and b.com on the server and b.com and c.com stored locally, the result is a.com,
    // b.com, c.com, and b.com keeps the server's action.
    for (const PersonalRule &rule : local) {
        // The first of several equal local domains wins.
        if (holdsDomain(m_personal, rule.domain))
            continue;
        m_personal.append(rule);
        appended = true;
    }
    // Also the way out when loadPersonal() fell back to the local list: its domains are then all
    // present, so nothing is sent and the preferences keep them.
    if (!appended)
        co_return;
    emit changed();
    try {
        co_await savePersonal();
        // Only after the save has succeeded, or a failure would lose the local rules.
        if (self)
            m_preferences.remove(PersonalRulesKey);
    } catch (...) {
        // The local list stays for the next sign-in.
    }
}

void PolicyProvider::syncFromConfiguration()
{
    if (!serverBacked())
        return;
    // Uses the configuration the account already holds, without a request of its own.
    const std::optional<QJsonObject> config = m_account->configJson();
    if (!config)
        return;
    const QJsonValue overlay = config->value(QStringLiteral("policy_overlay"));
    // Unlike in loadPersonal(), a missing overlay here means no news, not an empty list.
    if (!overlay.isArray())
        return;
    QList<PersonalRule> rules;
    try {
        rules = PersonalRule::readOverlay(overlay.toArray());
    } catch (const std::exception &) {
        return; // an overlay of the wrong shape leaves the list alone
    }
    // Spares the views a needless changed() when the configuration repeats what is shown.
    if (rules == m_personal)
        return;
    m_personal = rules;
    emit changed();
}

// ---- QML entry points -------------------------------------------------------------

void PolicyProvider::reportFailure(QCoro::Task<std::optional<QString>> &&operation)
{
    QCoro::Task<std::optional<QString>> task = std::move(operation);
    QPointer<PolicyProvider> self(this);
    // The lambda captures nothing and takes its state as parameters: those move into the
    // coroutine's frame, while captures would die with the temporary closure at the end of this
    // statement.
    startDetached([](QCoro::Task<std::optional<QString>> running, QPointer<PolicyProvider> self) -> QCoro::Task<void> {
        std::optional<QString> error;
        try {
            error = co_await running;
        } catch (...) {
            error = failureText(std::current_exception());
        }
        // The operation runs to its end even if the provider is gone; only the signal is then left
        // out.
        if (self && error)
            emit self->operationFailed(*error);
    }(std::move(task), self));
}

void PolicyProvider::setCategoryEnabledFromUi(const QString &code, bool enabled)
{
    reportFailure(setCategoryEnabled(code, enabled));
}

void PolicyProvider::clearCategoryOverrideFromUi(const QString &code)
{
    reportFailure(clearCategoryOverride(code));
}

void PolicyProvider::addPersonalRuleFromUi(const QString &domain, const QString &action)
{
    reportFailure(addPersonalRule(domain, action));
}

void PolicyProvider::removePersonalRuleFromUi(const QString &domain)
{
    // Gives a removal the result type reportFailure() expects. An exception from it passes through
    // the co_await and is turned into text there.
    auto removeAndReport = [](QCoro::Task<void> removal) -> QCoro::Task<std::optional<QString>> {
        co_await removal;
        co_return std::nullopt;
    };
    reportFailure(removeAndReport(removePersonalRule(domain)));
}
