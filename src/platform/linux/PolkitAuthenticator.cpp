// SPDX-License-Identifier: MIT
#include "PolkitAuthenticator.h"

#include "util/ConsoleLog.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QCoro/QCoroSignal>
#include <QFile>
#include <QPointer>
#include <QUuid>
#include <QVariantMap>

#include <unistd.h>

#include <algorithm>
#include <climits>

namespace {

// Asks the polkit authority over D-Bus whether it knows one action and whether this process may
// perform it; the second question makes the user prove who they are. Each question runs as a
// coroutine held in a shared task, so a caller that arrives meanwhile awaits the running one.
// Calls go out with a time-out, wait in answerOf(), and the object's survival is tested before its
// members are used again. Reply signatures are compared before the contents are read. Both paths
// report what they learn about the authority through setAvailability(), which logs and signals
// changes.
const QString LogTag = QStringLiteral("[polkit] ");
// CheckAuthorizationFlags: let the authority ask the user through the agent.
constexpr quint32 kAllowUserInteraction = 0x1;

// QtDBus takes an int of milliseconds and reads -1 as its own default, so the value is held within
// 1 and INT_MAX: zero or less becomes 1 ms, and a huge duration cannot wrap in the cast.
int busTimeout(std::chrono::milliseconds timeout)
{
    return int(std::clamp<qint64>(timeout.count(), 1, INT_MAX));
}

// Three significant digits: 300000 ms gives "300 s" and 1500 ms gives "1.5 s", while 1200000 ms
// already switches to "1.2e+03 s".
QString seconds(std::chrono::milliseconds timeout)
{
    return QString::number(double(timeout.count()) / 1000.0, 'g', 3) + QStringLiteral(" s");
}

// NameHasNoOwner has no enumerator in QDBusError, so it is recognised by its name in the default
// branch.
bool meansNoAuthority(const QDBusError &error)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoServer:
    case QDBusError::Disconnected:
        return true;
    default:
        return error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
    }
}

// These errors leave open whether the authority is still working on the request, which is why
// runAuthentication() cancels the check after them.
bool meansNoAnswer(const QDBusError &error)
{
    switch (error.type()) {
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return true;
    default:
        return false;
    }
}

QString describe(PolkitAuthenticator::Outcome outcome)
{
    using Outcome = PolkitAuthenticator::Outcome;
    switch (outcome) {
    case Outcome::Allowed:
        return QStringLiteral("the user was verified");
    case Outcome::Denied:
        return QStringLiteral("the authority refused");
    case Outcome::Dismissed:
        return QStringLiteral("the user dismissed the prompt");
    case Outcome::NoAgent:
        return QStringLiteral("no authentication agent is running to ask the user");
    case Outcome::NoAuthority:
        return QStringLiteral("no polkit authority");
    case Outcome::TimedOut:
        return QStringLiteral("no answer in time");
    case Outcome::Failed:
        return QStringLiteral("the authority failed");
    }
    return {};
}

// The answer to a call, always delivered through the event loop. Awaiting
// the pending call itself ends at once when the bus thread already holds the
// answer (a quick authority on a busy machine, or one in this process), so
// an operation could end within its caller's turn or not, by thread timing,
// and a second caller of the same moment found the prompt over and started
// another. A watcher made for a finished call still signals, queued.
QCoro::Task<QDBusMessage> answerOf(QDBusPendingCall pending)
{
    // The watcher lives in the coroutine frame, so it survives the suspension and its reply can
    // still be read after the signal.
    QDBusPendingCallWatcher watcher(pending);
    co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    co_return watcher.reply();
}

// This process as polkit names it. The start time pins the process id to
// this very process; polkit looks it up itself when it cannot be read here.
QVariantMap ownProcess()
{
    // The casts decide the D-Bus types inside the variant map: pid travels as u, uid as i and
    // start-time as t.
    QVariantMap details{
        {QStringLiteral("pid"), QVariant::fromValue(quint32(QCoreApplication::applicationPid()))},
        {QStringLiteral("uid"), QVariant::fromValue(qint32(::getuid()))},
    };
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        if (const auto startTime = PolkitAuthenticator::startTimeFromStat(stat.readAll()))
            details.insert(QStringLiteral("start-time"), QVariant::fromValue(*startTime));
    }
    return details;
}

} // namespace

// Nothing is asked here; the availability stays Unknown until a probe ends or a prompt finds no
// authority.
PolkitAuthenticator::PolkitAuthenticator(QDBusConnection bus, QString actionId, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_actionId(std::move(actionId))
{
}

// A finished task is replaced, not reused, so its old answer is never handed out again and the
// next call asks the authority anew.
SharedTask<PolkitAuthenticator::Availability> PolkitAuthenticator::runningProbe()
{
    if (!m_probe || m_probe->isFinished())
        m_probe = SharedTask<Availability>::start(runProbe());
    return *m_probe;
}

QCoro::Task<PolkitAuthenticator::Availability> PolkitAuthenticator::probe()
{
    // The coroutine keeps its own handle, because a later call may put a new task into m_probe
    // while this one waits.
    const SharedTask<Availability> running = runningProbe();
    co_return co_await running.result();
}

void PolkitAuthenticator::startProbe()
{
    runningProbe();
}

QCoro::Task<PolkitAuthenticator::Outcome> PolkitAuthenticator::authenticate(QString reason)
{
    // A caller that joins gets the outcome of the running prompt; its own reason is dropped and
    // not logged.
    if (!m_prompt || m_prompt->isFinished())
        m_prompt = SharedTask<Outcome>::start(runAuthentication(std::move(reason)));
    else
        consoleLog(LogTag + QStringLiteral("a verification is already running; joining it"));
    const SharedTask<Outcome> running = *m_prompt;
    co_return co_await running.result();
}

QCoro::Task<PolkitAuthenticator::Availability> PolkitAuthenticator::runProbe()
{
    if (!m_bus.isConnected()) {
        consoleLog(LogTag + QStringLiteral("no bus to reach the authority: ") + m_bus.lastError().name());
        setAvailability(Availability::NoAuthority);
        co_return Availability::NoAuthority;
    }
    // The object may be deleted while the coroutine is suspended. The QPointer then turns null,
    // and no member may be touched after the wait before it is tested.
    QPointer<PolkitAuthenticator> self(this);
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("EnumerateActions"));
    call << QString();
    const QDBusPendingCall pending = m_bus.asyncCall(call, busTimeout(m_probeTimeout));
    const QDBusMessage reply = co_await answerOf(pending);
    if (!self)
        co_return Availability::Unknown;

    // Any error reply, a time-out included, leaves this value in place; only a readable list of
    // actions can change it.
    Availability found = Availability::NoAuthority;
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // m_availability still holds the previous result here, so repeated probes of an absent
        // authority do not repeat the line.
        if (m_availability != Availability::NoAuthority)
            consoleLog(LogTag + QStringLiteral("the authority does not answer: ") + reply.errorName());
    } else {
        found = availabilityFromActions(reply);
    }
    setAvailability(found);
    co_return found;
}

PolkitAuthenticator::Availability PolkitAuthenticator::availabilityFromActions(const QDBusMessage &reply) const
{
    // The signature is an array of structures with six strings, three unsigned integers and a
    // string map. The loop below reads exactly this layout, so another one must be turned away
    // first.
    if (reply.signature() != QLatin1String("a(ssssssuuua{ss})") || reply.arguments().isEmpty()) {
        consoleLog(LogTag + QStringLiteral("unexpected list of actions: ") + reply.signature());
        return Availability::NoAuthority;
    }
    const auto actions = reply.arguments().constFirst().value<QDBusArgument>();
    bool known = false;
    actions.beginArray();
    while (!actions.atEnd()) {
        QString id, description, message, vendor, vendorUrl, icon;
        quint32 implicitAny = 0, implicitInactive = 0, implicitActive = 0;
        QMap<QString, QString> annotations;
        actions.beginStructure();
        // A structure can only be read in order, so all ten fields are extracted although only the
        // id is compared.
        actions >> id >> description >> message >> vendor >> vendorUrl >> icon >> implicitAny >> implicitInactive
            >> implicitActive >> annotations;
        actions.endStructure();
        known = known || id == m_actionId;
    }
    actions.endArray();
    // An empty list also ends as ActionMissing: the authority did answer.
    return known ? Availability::Available : Availability::ActionMissing;
}

// The member is set before the signal goes out, so a slot that reads availability() sees the new
// value. Setting the same value again neither logs nor signals.
void PolkitAuthenticator::setAvailability(Availability availability)
{
    if (availability == m_availability)
        return;
    m_availability = availability;
    switch (availability) {
    case Availability::Available:
        consoleLog(LogTag + QStringLiteral("system authentication available (action ") + m_actionId
                   + QStringLiteral(")"));
        break;
    case Availability::ActionMissing:
        consoleLog(LogTag + QStringLiteral("the authority does not know the action ") + m_actionId
                   + QStringLiteral(" (policy file not installed); system authentication is off"));
        break;
    case Availability::NoAuthority:
        consoleLog(LogTag + QStringLiteral("no polkit authority; system authentication is off"));
        break;
    case Availability::Unknown:
        break;
    }
    emit availabilityChanged();
}

// Builds the five arguments in the order polkit expects: subject, action, details, flags,
// cancellation id.
QDBusMessage PolkitAuthenticator::checkAuthorizationCall(const QString &cancellationId) const
{
    QDBusArgument subject;
    subject.beginStructure();
    subject << QStringLiteral("unix-process") << ownProcess();
    subject.endStructure();

    // An empty map must still name its key and value types, or it could not be sent as a{ss}.
    QDBusArgument details;
    details.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    details.endMap();

    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("CheckAuthorization"));
    call << QVariant::fromValue(subject) << m_actionId << QVariant::fromValue(details)
         << QVariant::fromValue(kAllowUserInteraction) << cancellationId;
    return call;
}

// Error replies part three ways: a missing authority updates the availability, silence cancels the
// check, and anything else starts a new probe. A well-formed reply is judged by outcomeOf().
QCoro::Task<PolkitAuthenticator::Outcome> PolkitAuthenticator::runAuthentication(QString reason)
{
    consoleLog(LogTag + QStringLiteral("asking the authentication agent to verify the user (") + reason
               + QStringLiteral(")"));
    if (!m_bus.isConnected()) {
        consoleLog(LogTag + QStringLiteral("no bus to reach the authority: ") + m_bus.lastError().name());
        setAvailability(Availability::NoAuthority);
        co_return Outcome::NoAuthority;
    }
    QPointer<PolkitAuthenticator> self(this);
    // The id is how cancelCheck() later names this check, so each prompt gets a fresh one that
    // cannot match another.
    const QString cancellationId = QStringLiteral("halvex-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Copied before the wait, since setPromptTimeout() may change the member while the prompt is
    // open and the log line should give the limit that applied.
    const std::chrono::milliseconds promptTimeout = m_promptTimeout;
    const QDBusPendingCall pending = m_bus.asyncCall(checkAuthorizationCall(cancellationId), busTimeout(promptTimeout));
    const QDBusMessage reply = co_await answerOf(pending);
    if (!self)
        co_return Outcome::Failed;

    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QDBusError error(reply);
        if (meansNoAuthority(error)) {
            consoleLog(LogTag + QStringLiteral("no polkit authority: ") + error.name());
            setAvailability(Availability::NoAuthority);
            co_return Outcome::NoAuthority;
        }
        if (meansNoAnswer(error)) {
            consoleLog(LogTag + QStringLiteral("no answer within ") + seconds(promptTimeout)
                       + QStringLiteral("; cancelling the check"));
            // Awaited before returning, so the prompt task is unfinished until the cancellation
            // ends or times out. Callers arriving in between join it and get TimedOut instead of
            // opening a second prompt.
            co_await cancelCheck(cancellationId);
            co_return Outcome::TimedOut;
        }
        // An action removed since the last probe, among others: look again,
        // so the settings follow.
        consoleLog(LogTag + QStringLiteral("the authority failed: ") + error.name());
        startProbe();
        co_return Outcome::Failed;
    }
    if (reply.signature() != QLatin1String("(bba{ss})") || reply.arguments().isEmpty()) {
        consoleLog(LogTag + QStringLiteral("unexpected answer: ") + reply.signature());
        co_return Outcome::Failed;
    }
    const auto result = reply.arguments().constFirst().value<QDBusArgument>();
    bool authorized = false;
    bool challenge = false;
    QMap<QString, QString> details;
    result.beginStructure();
    result >> authorized >> challenge >> details;
    result.endStructure();
    const Outcome outcome = outcomeOf(authorized, challenge, details);
    consoleLog(LogTag + describe(outcome));
    co_return outcome;
}

// The id is taken by value because the coroutine may outlive the caller's string. After the wait
// no member is used, so no QPointer is needed. A failure is only logged; the caller still reports
// TimedOut.
QCoro::Task<void> PolkitAuthenticator::cancelCheck(QString cancellationId)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("CancelCheckAuthorization"));
    call << cancellationId;
    const QDBusPendingCall pending = m_bus.asyncCall(call, busTimeout(m_probeTimeout));
    const QDBusMessage reply = co_await answerOf(pending);
    if (reply.type() == QDBusMessage::ErrorMessage)
        consoleLog(LogTag + QStringLiteral("could not cancel the check: ") + reply.errorName());
}

// The order of the tests matters: a dismissal is looked for before the challenge flag, which may
// be set along with it. So (false, true, dismissed) gives Dismissed, (false, true, no details)
// gives NoAgent and (false, false, no details) gives Denied.
PolkitAuthenticator::Outcome PolkitAuthenticator::outcomeOf(bool authorized, bool challenge,
                                                            const QMap<QString, QString> &details)
{
    if (authorized)
        return Outcome::Allowed;
    if (!details.value(QStringLiteral("polkit.dismissed")).isEmpty())
        return Outcome::Dismissed;
    // Authorisable with more information, yet nobody could be asked.
    if (challenge)
        return Outcome::NoAgent;
    return Outcome::Denied;
}

std::optional<quint64> PolkitAuthenticator::startTimeFromStat(const QByteArray &stat)
{
    // "pid (comm) state ppid ...": the fields after the last ')' start at
    // field 3, so the start time (field 22) is the twentieth of them.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // simplified() removes the space after the parenthesis and the final newline; a leading space
    // would yield an empty first field and shift every index by one.
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    // Index 0 is field 3, so field 22 sits at index 19 and at least 20 fields are needed.
    constexpr qsizetype kStartTimeIndex = 22 - 3;
    if (fields.size() <= kStartTimeIndex)
        return std::nullopt;
    // The flag tells text that is no number from a real start time of 0.
    bool ok = false;
    const quint64 startTime = fields.at(kStartTimeIndex).toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return startTime;
}
