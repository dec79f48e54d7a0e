// SPDX-License-Identifier: MIT
#include "ScannedLinkImporter.h"

#include "services/account/AccountProvider.h"
#include "services/account/QrLoginLink.h"
#include "services/tunnel/TunnelProvider.h"

#include <QCoro/QCoroFuture>

namespace {

// Runs one import at a time and bridges its sign-in question to the screen through a promise.
// importText() passes this object as the handler; confirmApproval() then waits on the future made
// by awaitApproval(), which answerApproval() completes. At most one question is open, held in
// m_approval.
ScannedLinkImporter::Outcome outcomeOf(QrScanOutcome::Kind kind)
{
    using Kind = QrScanOutcome::Kind;
    using Outcome = ScannedLinkImporter::Outcome;
    switch (kind) {
    case Kind::ConfigAdded:
        return Outcome::ConfigAdded;
    case Kind::NeedSignIn:
        return Outcome::NeedSignIn;
    case Kind::SignInApproved:
        return Outcome::SignInApproved;
    case Kind::SignInNotApproved:
        return Outcome::SignInNotApproved;
    case Kind::Invalid:
        break;
    }
    return Outcome::Invalid;
}

} // namespace

ScannedLinkImporter::ScannedLinkImporter(QObject *parent)
    : QObject(parent)
{
}

ScannedLinkImporter::~ScannedLinkImporter()
{
    // A promise destroyed unanswered would cancel its future and leave the waiting coroutine
    // without a result.
    answerApproval(false);
}

void ScannedLinkImporter::setTunnel(TunnelProvider *tunnel)
{
    if (m_tunnel == tunnel)
        return;
    m_tunnel = tunnel;
    emit providersChanged();
}

void ScannedLinkImporter::setAccount(AccountProvider *account)
{
    if (m_account == account)
        return;
    m_account = account;
    emit providersChanged();
}

void ScannedLinkImporter::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void ScannedLinkImporter::importText(const QString &text)
{
    // An ignored call emits nothing, so the screen gets no imported for it.
    if (m_busy || !m_tunnel)
        return;
    setBusy(true);
    QCoro::connect(importScannedText(text, *m_tunnel, this), this, [this](const QrScanOutcome &outcome) {
        // Cleared before imported is emitted, so that a handler may start the next import straight
        // away.
        setBusy(false);
        emit imported(outcomeOf(outcome.kind), outcome.reason);
    });
}

void ScannedLinkImporter::answerApproval(bool approved)
{
    if (!m_approval)
        return;
    // Taken out first: the awaiting import may resume before this returns.
    QPromise<bool> promise = std::move(*m_approval);
    // Moving from the optional leaves it engaged; the reset is what makes a second answer a no-op.
    m_approval.reset();
    promise.addResult(approved);
    promise.finish();
}

std::optional<QString> ScannedLinkImporter::signInNonce(const QString &text) const
{
    return parseQrLoginNonce(text);
}

bool ScannedLinkImporter::hasSession() const
{
    // No account counts as signed out.
    return m_account && m_account->signedIn();
}

QFuture<bool> ScannedLinkImporter::awaitApproval(const QString &nonce)
{
    // A question still open is refused, so its waiter ends before the promise is replaced.
    answerApproval(false);
    m_approval.emplace();
    m_approval->start();
    // Taken before the signal, because a slot may answer at once and thereby empty m_approval.
    QFuture<bool> answer = m_approval->future();
    emit approvalRequested(nonce);
    return answer;
}

// Touches the importer only before it suspends: the answer may come from
// the importer's destructor.
QCoro::Task<bool> ScannedLinkImporter::confirmApproval(QString nonce)
{
    const QFuture<bool> answer = awaitApproval(nonce);
    co_return co_await answer;
}
