// SPDX-License-Identifier: MIT
#pragma once

#include "services/account/SharedTask.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QMap>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class QDBusMessage;

// Verifies the user through polkit. The product ships an action of its own
// whose defaults are auth_self; asking the authority whether this process
// may perform it, with user interaction allowed, makes the desktop's
// authentication agent ask for the user's own password or fingerprint.
//
// The verification is offered only while the authority answers and knows
// the action (its policy file is installed); probe() finds out. Every call
// is asynchronous and bounded by a time-out, so nothing waits on the bus on
// the UI thread. Callers that arrive while a probe or a prompt is running
// join it: one prompt on the screen, never a stack of them. Log lines carry
// outcomes and error names only.
class PolkitAuthenticator : public QObject {
    Q_OBJECT
public:
    enum class Availability {
        Unknown,       // not asked yet
        Available,     // the authority answers and knows the action
        ActionMissing, // the authority answers but the action is not installed
        NoAuthority,   // no polkit on the bus, or it does not answer
    };
    Q_ENUM(Availability)

    enum class Outcome {
        Allowed,     // the user proved who they are
        Denied,      // the authority refused
        Dismissed,   // the user closed the agent's dialog
        NoAgent,     // the user could be asked, but no agent is running to ask
        NoAuthority, // polkit is not on the bus
        TimedOut,    // no answer within the prompt time-out; the check is cancelled
        Failed,      // any other error of the authority
    };
    Q_ENUM(Outcome)

    static inline const QString Service = QStringLiteral("org.freedesktop.PolicyKit1");
    static inline const QString Path = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");
    static inline const QString Interface = QStringLiteral("org.freedesktop.PolicyKit1.Authority");

    static constexpr std::chrono::milliseconds kDefaultProbeTimeout{5000};
    static constexpr std::chrono::milliseconds kDefaultPromptTimeout{std::chrono::minutes(5)};

    // bus: where the authority is asked (the system bus in the product).
    PolkitAuthenticator(QDBusConnection bus, QString actionId, QObject *parent = nullptr);

    QString actionId() const { return m_actionId; }
    Availability availability() const { return m_availability; }
    bool available() const { return m_availability == Availability::Available; }

    // Asks the authority whether it knows the action; availabilityChanged()
    // follows a change. startProbe() does not wait for the answer.
    QCoro::Task<Availability> probe();
    void startProbe();
    // Asks the user to prove who they are. `reason` is only logged: polkit
    // lets an unprivileged caller show nothing but the action's own message.
    QCoro::Task<Outcome> authenticate(QString reason);

    // How long a probe (and a cancellation) waits for the authority, and how
    // long the agent's prompt may stay open.
    void setProbeTimeout(std::chrono::milliseconds timeout) { m_probeTimeout = timeout; }
    void setPromptTimeout(std::chrono::milliseconds timeout) { m_promptTimeout = timeout; }

    // CheckAuthorization's result (is_authorized, is_challenge, details).
    static Outcome outcomeOf(bool authorized, bool challenge, const QMap<QString, QString> &details);
    // The start time (field 22) from the text of /proc/<pid>/stat; the
    // command name in field 2 may hold spaces and parentheses.
    static std::optional<quint64> startTimeFromStat(const QByteArray &stat);

signals:
    void availabilityChanged();

private:
    SharedTask<Availability> runningProbe();
    QCoro::Task<Availability> runProbe();
    QCoro::Task<Outcome> runAuthentication(QString reason);
    QCoro::Task<void> cancelCheck(QString cancellationId);
    QDBusMessage checkAuthorizationCall(const QString &cancellationId) const;
    Availability availabilityFromActions(const QDBusMessage &reply) const;
    void setAvailability(Availability availability);

    QDBusConnection m_bus;
    QString m_actionId;
    Availability m_availability = Availability::Unknown;
    std::chrono::milliseconds m_probeTimeout = kDefaultProbeTimeout;
    std::chrono::milliseconds m_promptTimeout = kDefaultPromptTimeout;
    std::optional<SharedTask<Availability>> m_probe;
    std::optional<SharedTask<Outcome>> m_prompt;
};
