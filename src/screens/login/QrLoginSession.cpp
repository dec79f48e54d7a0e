// SPDX-License-Identifier: MIT
#include "QrLoginSession.h"

#include "services/account/AccountService.h"
#include "services/account/ApiException.h"
#include "services/account/QrLoginLink.h"

#include <QCoro/QCoroTask>

#include <cmath>

// Drives a QR sign-in as a chain of coroutines: restart() fetches a nonce, the poll timer asks for
// the answer, and an approval leads to adopting the session. The countdown timer runs beside the
// polls and can end the wait by itself. Each coroutine is given the attempt number current at its
// start and compares it after its await, so cancel() makes late answers harmless by raising the
// number. Code that cancels and then starts a coroutine must therefore read the number after
// cancelling.
QrLoginSession::QrLoginSession(QObject *parent) : QrLoginSession(nullptr, QrLoginTiming(), Clock(), parent) { }

// An empty clock is replaced by the system's UTC time. The timers only get their intervals here;
// they start once a nonce has arrived.
QrLoginSession::QrLoginSession(AccountProvider *account, QrLoginTiming timing, Clock clock, QObject *parent)
    : QObject(parent), m_account(account), m_timing(timing),
      m_clock(clock ? std::move(clock) : Clock(&QDateTime::currentDateTimeUtc))
{
    m_pollTimer.setInterval(m_timing.poll);
    m_countdownTimer.setInterval(m_timing.countdown);
    connect(&m_pollTimer, &QTimer::timeout, this, &QrLoginSession::onPollTick);
    connect(&m_countdownTimer, &QTimer::timeout, this, &QrLoginSession::onCountdownTick);
}

QrLoginSession::~QrLoginSession()
{
    cancel();
}

void QrLoginSession::setAccount(AccountProvider *account)
{
    if (m_account == account)
        return;
    m_account = account;
    emit accountChanged();
}

QString QrLoginSession::link() const
{
    return m_start ? QrLoginLink::forNonce(m_start->nonce) : QString();
}

int QrLoginSession::remainingSeconds() const
{
    // Rounds down: 1999 ms shows as 1 and 999 ms as 0, although the nonce is still valid then.
    return m_remainingMs > 0 ? int(m_remainingMs / 1000) : 0;
}

void QrLoginSession::setPollInterval(int milliseconds)
{
    // Zero is refused because a QTimer with no interval fires on every pass of the event loop.
    if (milliseconds <= 0 || milliseconds == pollInterval())
        return;
    m_timing.poll = std::chrono::milliseconds(milliseconds);
    m_pollTimer.setInterval(m_timing.poll); // a running timer restarts with it
    emit timingChanged();
}

void QrLoginSession::setCountdownInterval(int milliseconds)
{
    if (milliseconds <= 0 || milliseconds == countdownInterval())
        return;
    m_timing.countdown = std::chrono::milliseconds(milliseconds);
    m_countdownTimer.setInterval(m_timing.countdown);
    emit timingChanged();
}

void QrLoginSession::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void QrLoginSession::stopTimers()
{
    m_pollTimer.stop();
    m_countdownTimer.stop();
}

void QrLoginSession::cancel()
{
    stopTimers();
    ++m_attempt;
    // A poll dropped by the new number returns before it clears this flag, so without the reset
    // the next attempt would never poll.
    m_pollInFlight = false;
}

void QrLoginSession::restart()
{
    cancel();
    m_start.reset();
    m_remainingMs = 0;
    emit remainingChanged();
    setState(State::Loading);
    emit stateChanged(); // the nonce and link went away even when the state did not change
    QCoro::connect(runStart(m_attempt), this, [] {});
}

QCoro::Task<void> QrLoginSession::runStart(quint64 attempt)
{
    const std::shared_ptr<AccountService> service = m_account ? m_account->service() : nullptr;
    if (!service) {
        setState(State::Error);
        co_return;
    }
    QPointer<QrLoginSession> self(this);
    std::optional<QrLoginStart> start;
    State failure = State::Error;
    try {
        start = co_await service->qrStart();
    } catch (const ApiException &error) {
        if (error.statusCode() == 404)
            failure = State::Unsupported;
    } catch (...) {
    }
    // The pointer is tested first, since m_attempt may be read only while the object exists.
    if (!self || attempt != m_attempt)
        co_return;
    if (!start) {
        setState(failure);
        co_return;
    }
    m_start = std::move(start);
    updateRemaining();
    setState(State::Waiting);
    emit stateChanged();
    m_pollTimer.start(m_timing.poll);
    m_countdownTimer.start(m_timing.countdown);
}

void QrLoginSession::updateRemaining()
{
    // Measured against the fixed expiry time instead of counting ticks, so late ticks cause no
    // drift.
    const qint64 remaining = m_start ? m_clock().msecsTo(m_start->expiresAt) : 0;
    const int before = remainingSeconds();
    m_remainingMs = remaining;
    // Signals only when the whole second changes: 5400 to 5100 ms is silent, 5100 to 4900 ms is
    // not.
    if (remainingSeconds() != before)
        emit remainingChanged();
}

void QrLoginSession::onCountdownTick()
{
    updateRemaining();
    if (m_remainingMs < 0 && m_state == State::Waiting) {
        cancel();
        setState(State::Expired);
    }
}

void QrLoginSession::onPollTick()
{
    // One poll at a time: if an answer takes longer than the interval, the ticks in between are
    // skipped.
    if (!m_start || m_pollInFlight)
        return;
    m_pollInFlight = true;
    QCoro::connect(runPoll(m_attempt, m_start->nonce), this, [] {});
}

QCoro::Task<void> QrLoginSession::runPoll(quint64 attempt, QString nonce)
{
    const std::shared_ptr<AccountService> service = m_account ? m_account->service() : nullptr;
    QPointer<QrLoginSession> self(this);
    std::optional<QrLoginPoll> poll;
    try {
        if (service)
            poll = co_await service->qrPoll(nonce);
    } catch (...) {
        // A failed poll is not an answer: the next tick asks again.
    }
    // A stale answer must leave m_pollInFlight alone, since it may by now belong to a newer
    // attempt's poll.
    if (!self || attempt != m_attempt)
        co_return;
    m_pollInFlight = false;
    if (poll)
        handlePoll(*poll);
}

void QrLoginSession::handlePoll(const QrLoginPoll &poll)
{
    switch (poll.status) {
    case QrLoginPoll::Status::Pending:
        return;
    case QrLoginPoll::Status::Approved:
        // Stops the polling and countdown, so the expiry can no longer interrupt the adoption.
        cancel();
        setState(State::Approving);
        QCoro::connect(runAdopt(m_attempt, poll), this, [] {});
        return;
    case QrLoginPoll::Status::Rejected:
        cancel();
        setState(State::Rejected);
        return;
    case QrLoginPoll::Status::Expired:
        cancel();
        setState(State::Expired);
        return;
    }
}

QCoro::Task<void> QrLoginSession::runAdopt(quint64 attempt, QrLoginPoll poll)
{
    QPointer<QrLoginSession> self(this);
    bool adopted = false;
    // An approval that brings no session, or an account that has gone, leaves adopted false and
    // ends in Error.
    if (m_account && poll.session)
        adopted = co_await m_account->adoptSession(*poll.session);
    if (!self || attempt != m_attempt)
        co_return;
    if (adopted)
        emit signedIn();
    else
        setState(State::Error);
}
