// SPDX-License-Identifier: MIT
#include "ScannedLinkImporter.h"

#include "services/account/AccountProvider.h"
#include "services/account/QrLoginLink.h"
#include "services/desktop/LinkInbox.h"
#include "services/tunnel/ConfigLink.h"
#include "services/tunnel/TunnelProvider.h"
#include "util/ConsoleLog.h"

#include <QCoro/QCoroFuture>

namespace {

// Takes a scanned or outside link to a single `imported` signal. `importText` hands a scanned text
// to the shared import, with this object answering its sign-in questions; `importFromInbox` runs
// its own coroutine, which asks before adding a server. Both wait for the user in the same way: a
// promise is stored, a signal opens the question, and the matching answer method finishes the
// promise. `m_busy` keeps the two entry points from overlapping, and the destructor answers what
// is still open with false.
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
    case Kind::NotSaved:
        return Outcome::NotSaved;
    case Kind::Invalid:
        break;
    }
    // Reached by `Invalid` and by a value outside the enum. The switch has no default label, so a
    // compiler's switch warning can point out a kind added later.
    return Outcome::Invalid;
}

} // namespace

ScannedLinkImporter::ScannedLinkImporter(QObject *parent) : QObject(parent) { }

ScannedLinkImporter::~ScannedLinkImporter()
{
    // A coroutine waiting on either future gets its false here, while the members still exist.
    // With nothing open, both calls do nothing.
    answerApproval(false);
    answerLinkQuestion(false);
}

void ScannedLinkImporter::setInbox(LinkInbox *inbox)
{
    // The pointer turns null by itself when the inbox is destroyed, without `providersChanged`;
    // setting null after that returns here and stays silent too.
    if (m_inbox == inbox)
        return;
    m_inbox = inbox;
    emit providersChanged();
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
    if (m_busy || !m_tunnel)
        return;
    setBusy(true);
    // `this` serves twice: as the handler that asks for the sign-in approval, and as the context
    // that drops the callback if the importer is gone by then.
    QCoro::connect(importScannedText(text, *m_tunnel, this), this, [this](const QrScanOutcome &outcome) {
        setBusy(false);
        emit imported(outcomeOf(outcome.kind), outcome.reason);
    });
}

void ScannedLinkImporter::importFromInbox()
{
    // Emptiness is checked before taking, so `takeNewest` runs only with a link waiting, and a
    // refused call leaves the inbox as it was.
    if (m_busy || !m_tunnel || !m_inbox || !m_inbox->pending())
        return;
    const QString link = m_inbox->takeNewest();
    setBusy(true);
    // Set before the coroutine is called: it runs at once up to its first suspension, and
    // `approvalRequested` reads this flag on the way.
    m_fromOutside = true;
    QCoro::connect(importOutsideLink(link), this, [this](const std::pair<Outcome, QString> &outcome) {
        // What came while the question was open belongs to the same burst.
        if (m_inbox)
            m_inbox->dropAll();
        // Reset ahead of `setBusy(false)`, whose signal may lead a slot to start the next import;
        // a scanned text must not inherit the flag.
        m_fromOutside = false;
        setBusy(false);
        emit imported(outcome.first, outcome.second);
    });
}

// Touches the importer only before each suspension that may outlive it:
// the answers may come from the importer's destructor.
QCoro::Task<std::pair<ScannedLinkImporter::Outcome, QString>> ScannedLinkImporter::importOutsideLink(QString text)
{
    // Sign-in links are tried first; what is not one goes to the configuration parser, whose
    // failure text becomes the reason.
    if (const std::optional<QString> nonce = parseQrLoginNonce(text)) {
        if (!hasSession())
            co_return std::pair{Outcome::NeedSignIn, QString()};
        const bool approved = co_await confirmApproval(*nonce);
        co_return std::pair{approved ? Outcome::SignInApproved : Outcome::SignInNotApproved, QString()};
    }
    const ConfigLink::Result parsed = ConfigLink::parse(text);
    if (const auto *invalid = std::get_if<ConfigLink::Invalid>(&parsed))
        co_return std::pair{Outcome::Invalid, invalid->reason};
    const TunnelConfig config = std::get<TunnelConfig>(parsed);
    // From the `co_await` on, members are reached through `self` only, as `this` may be gone. The
    // tunnel is checked again because it can disappear while the question is open; that also ends
    // as `LinkRefused`.
    QPointer<ScannedLinkImporter> self(this);
    const QFuture<bool> answer = awaitLinkAnswer(config);
    const bool accepted = co_await answer;
    if (!accepted || !self || !self->m_tunnel)
        co_return std::pair{Outcome::LinkRefused, QString()};
    // An empty string means the server was saved; other text is the reason it was not.
    const QString notSaved = self->m_tunnel->addConfig(config);
    if (!notSaved.isEmpty())
        co_return std::pair{Outcome::NotSaved, notSaved};
    co_return std::pair{Outcome::ConfigAddedFromLink, QString()};
}

QFuture<bool> ScannedLinkImporter::awaitLinkAnswer(const TunnelConfig &config)
{
    // One question at a time: an earlier one still open is refused before its promise is replaced.
    answerLinkQuestion(false);
    m_linkAnswer.emplace();
    m_linkAnswer->start();
    // The future is taken before the signal goes out, because a slot may answer right away and
    // that empties `m_linkAnswer`.
    QFuture<bool> answer = m_linkAnswer->future();
    // Splitting at the last colon turns "host:443" into "host" and 443. Without a colon the whole
    // text is the host and the port is 0, as it is when the part after the colon is not a number.
    const qsizetype colon = config.server.lastIndexOf(QLatin1Char(':'));
    const QString host = colon < 0 ? config.server : config.server.left(colon);
    const int port = colon < 0 ? 0 : config.server.mid(colon + 1).toInt();
    emit linkQuestion(host, port, config.sni);
    return answer;
}

void ScannedLinkImporter::answerLinkQuestion(bool accepted)
{
    // A second answer, or one with no question open, is ignored; a promise takes one result.
    if (!m_linkAnswer)
        return;
    QPromise<bool> promise = std::move(*m_linkAnswer);
    m_linkAnswer.reset();
    promise.addResult(accepted);
    promise.finish();
}

void ScannedLinkImporter::answerApproval(bool approved)
{
    if (!m_approval)
        return;
    // Taken out first: the awaiting import may resume before this returns.
    QPromise<bool> promise = std::move(*m_approval);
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
    return m_account && m_account->signedIn();
}

QFuture<bool> ScannedLinkImporter::awaitApproval(const QString &nonce)
{
    // An approval still open is refused first, so its waiting import ends instead of being left
    // without an answer.
    answerApproval(false);
    m_approval.emplace();
    m_approval->start();
    QFuture<bool> answer = m_approval->future();
    emit approvalRequested(nonce, m_fromOutside);
    return answer;
}

// Touches the importer only before it suspends: the answer may come from
// the importer's destructor.
QCoro::Task<bool> ScannedLinkImporter::confirmApproval(QString nonce)
{
    // The future and `nonce` live in the coroutine's frame, so resuming needs nothing from the
    // importer.
    const QFuture<bool> answer = awaitApproval(nonce);
    co_return co_await answer;
}
