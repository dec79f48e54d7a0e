// SPDX-License-Identifier: MIT
#pragma once

#include "QrLoginTiming.h"
#include "services/account/AccountProvider.h"
#include "services/account/QrLoginPoll.h"
#include "services/account/QrLoginStart.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// One signed-out device's QR sign-in: asks the server for a nonce, shows
// it (link) with the time left, polls every few seconds for the other
// device's answer and adopts the session it brings.
//
//   loading -> waiting (start succeeded) | error | unsupported (404)
//   waiting -> approving (approved) | rejected | expired (server or countdown)
//   approving -> signedIn() | error
//   expired, rejected, error -> loading (restart())
//
// Each attempt replaces the timers of the one before, and answers that
// belong to an earlier attempt are dropped. Destroying the object stops
// everything.
class QrLoginSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AccountProvider *account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString nonce READ nonce NOTIFY stateChanged)
    Q_PROPERTY(QString link READ link NOTIFY stateChanged)
    Q_PROPERTY(int remainingSeconds READ remainingSeconds NOTIFY remainingChanged)
    Q_PROPERTY(int pollInterval READ pollInterval WRITE setPollInterval NOTIFY timingChanged)
    Q_PROPERTY(int countdownInterval READ countdownInterval WRITE setCountdownInterval NOTIFY timingChanged)

public:
    enum class State { Loading, Waiting, Approving, Expired, Rejected, Error, Unsupported };
    Q_ENUM(State)

    // The current UTC time.
    using Clock = std::function<QDateTime()>;

    explicit QrLoginSession(QObject *parent = nullptr);
    QrLoginSession(AccountProvider *account, QrLoginTiming timing, Clock clock, QObject *parent = nullptr);
    ~QrLoginSession() override;

    AccountProvider *account() const { return m_account; }
    void setAccount(AccountProvider *account);
    State state() const { return m_state; }
    QString nonce() const { return m_start ? m_start->nonce : QString(); }
    // "halvex-login://?n=<nonce>" while a nonce is held, otherwise empty.
    QString link() const;
    // Whole seconds until the nonce expires, never below zero.
    int remainingSeconds() const;
    int pollInterval() const { return int(m_timing.poll.count()); }
    void setPollInterval(int milliseconds);
    int countdownInterval() const { return int(m_timing.countdown.count()); }
    void setCountdownInterval(int milliseconds);

    // Begins a new attempt (the first, or after expired/rejected/error).
    Q_INVOKABLE void restart();
    // Stops both timers and drops answers still on their way.
    Q_INVOKABLE void cancel();

signals:
    void accountChanged();
    void stateChanged();
    void remainingChanged();
    void timingChanged();
    // The approved session is now the account's: the screen can close.
    void signedIn();

private:
    void setState(State state);
    void stopTimers();
    void updateRemaining();
    void onCountdownTick();
    void onPollTick();
    void handlePoll(const QrLoginPoll &poll);

    QCoro::Task<void> runStart(quint64 attempt);
    QCoro::Task<void> runPoll(quint64 attempt, QString nonce);
    QCoro::Task<void> runAdopt(quint64 attempt, QrLoginPoll poll);

    QPointer<AccountProvider> m_account;
    QrLoginTiming m_timing;
    Clock m_clock;
    State m_state = State::Loading;
    std::optional<QrLoginStart> m_start;
    qint64 m_remainingMs = 0;
    QTimer m_pollTimer;
    QTimer m_countdownTimer;
    // Bumped by every attempt and by cancel(); late answers compare it.
    quint64 m_attempt = 0;
    bool m_pollInFlight = false;
};
