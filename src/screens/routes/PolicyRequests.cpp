// SPDX-License-Identifier: MIT
#include "PolicyRequests.h"

#include "services/account/ErrorLogText.h"
#include "util/ConsoleLog.h"

#include <exception>

// Sends the screen's two kinds of policy request and turns their outcomes into signals. Each
// public method starts a coroutine and returns at once, so answers arrive later and requests may
// overlap. The coroutines copy the guarded policy pointer at the start, so replacing the policy
// does not redirect a request under way. Without a policy a request ends with no signal.
void PolicyRequests::setPolicy(PolicyProvider *policy)
{
    if (m_policy == policy)
        return;
    m_policy = policy;
    emit policyChanged();
}

void PolicyRequests::setCategoryEnabled(const QString &code, bool enabled)
{
    QCoro::connect(runToggle(code, enabled), this, [] {});
}

void PolicyRequests::addPersonalRule(const QString &domain, const QString &action)
{
    QCoro::connect(runAdd(domain, action), this, [] {});
}

QCoro::Task<void> PolicyRequests::runToggle(QString code, bool enabled)
{
    QPointer<PolicyRequests> self(this);
    QPointer<PolicyProvider> policy = m_policy;
    if (!policy)
        co_return;
    // A refusal can arrive as returned text or as an exception; both end up in this optional, and
    // empty means success.
    std::optional<QString> error;
    try {
        error = co_await policy->setCategoryEnabled(code, enabled);
    } catch (const std::exception &failure) {
        error = QString::fromUtf8(failure.what());
    }
    if (self && error)
        emit toggleFailed(code, *error);
}

QCoro::Task<void> PolicyRequests::runAdd(QString domain, QString action)
{
    QPointer<PolicyRequests> self(this);
    QPointer<PolicyProvider> policy = m_policy;
    if (!policy)
        co_return;
    std::optional<QString> code;
    try {
        code = co_await policy->addPersonalRule(domain, action);
    } catch (const std::exception &failure) {
        // The rule stays in the list and the next sync corrects it; the
        // field keeps its text so the user can see what was meant.
        consoleLog(QStringLiteral("[policy] saving a personal rule failed: ") + ErrorLogText::of(failure));
        // Returning here keeps a failed save from reaching the test below, where the still empty
        // code would count as success.
        co_return;
    }
    // The screen may have closed during the wait, and either signal needs the object.
    if (!self)
        co_return;
    if (code)
        emit addFailed(*code);
    else
        emit personalRuleAdded();
}
