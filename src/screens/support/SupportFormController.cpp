// SPDX-License-Identifier: MIT
#include "SupportFormController.h"

#include "SupportServiceSource.h"
#include "app/HalvexApp.h"
#include "services/account/AccountProvider.h"
#include "services/host/UserAgent.h"
#include "services/support/SupportContext.h"
#include "services/support/SupportService.h"
#include "services/tunnel/TunnelProvider.h"

#include <QPointer>
#include <QQmlEngine>

namespace {

// "connected" for TunnelState.connected.
QString stateName(TunnelState state)
{
    // Takes the text after the last dot; a name without a dot is returned whole.
    return tunnelStateText(state).section(QLatin1Char('.'), -1);
}

} // namespace

SupportFormController::SupportFormController(QObject *parent) : QObject(parent) { }

bool SupportFormController::descriptionValid(const QString &description)
{
    // Surrounding spaces do not count towards the minimum, so ten blanks have length 0.
    return description.trimmed().size() >= MinimumDescriptionLength;
}

bool SupportFormController::submit(int type, const QString &description, bool attachLogs, bool anonymous)
{
    if (m_submitting || !descriptionValid(description))
        return false;
    // Set before send starts, because send can fail without waiting and clear the flag inside this
    // call; setting it afterwards would leave the form stuck as submitting.
    setSubmitting(true);
    // The context object drops the outcome when the form has gone.
    QCoro::connect(send(SupportType(type), description.trimmed(), attachLogs, anonymous), this, [] {});
    return true;
}

QCoro::Task<void> SupportFormController::send(SupportType type, QString description, bool attachLogs, bool anonymous)
{
    HalvexApp *root = HalvexApp::fromEngine(qmlEngine(this));
    std::shared_ptr<SupportService> service = newSupportService(this);
    // Without an application or a service the submission ends here, still reported through
    // submitted, with an invalid number.
    if (!root || !service) {
        setSubmitting(false);
        emit submitted(false, {});
        co_return;
    }
    const QPointer<SupportFormController> self(this);
    TunnelProvider &tunnel = root->tunnel();
    // Collected before the wait, so the tunnel and account are not touched after it. The context
    // and the service stay in the coroutine's frame while the request runs.
    const SupportContext context = SupportContext::collect(UserAgent::value(), stateName(tunnel.state()),
                                                           tunnel.activeConfig(), root->account().me(), anonymous);
    const SupportSubmitResult result =
        co_await service->submitTicket(anonymous, attachLogs, context, description, type);
    // A form that has gone drops the outcome.
    if (!self)
        co_return;
    // Cleared before submitted is emitted, so a handler of that signal can already start another
    // submission.
    setSubmitting(false);
    emit submitted(result.ok, result.number ? QVariant(*result.number) : QVariant());
}

void SupportFormController::setSubmitting(bool value)
{
    // Emits only on a real change.
    if (m_submitting == value)
        return;
    m_submitting = value;
    emit submittingChanged();
}
