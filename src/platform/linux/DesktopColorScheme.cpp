// SPDX-License-Identifier: MIT
#include "DesktopColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>

namespace {

// Finds out whether the desktop prefers dark or light by asking the settings portal over the
// session bus and, failing a usable reply, by running gsettings. The first brightness() call
// blocks in readNow(); later calls return the stored answer and start a background refresh unless
// one is still running. That refresh goes from the portal reply to gsettings if needed and ends in
// finishRefresh(). A SettingChanged signal writes the same m_brightness in between.
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

QDBusMessage portalRead()
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("Read"));
    message << kAppearance << kColorScheme;
    return message;
}

const QString kGsettings = QStringLiteral("gsettings");
const QString kGnomeSchema = QStringLiteral("org.gnome.desktop.interface");

// A gsettings process that ends with the client. The host platform lives
// until the process exits and is never destroyed, so the monitor would
// otherwise outlive a quit (and a crash) as an orphan.
QProcess *gsettingsProcess(QObject *parent)
{
    auto *process = new QProcess(parent);
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    return process;
}

// Lets go of a gsettings process in whatever state it is: no more signals
// to receiver, killed and reaped if still running, deleted later.
void endProcess(QProcess *process, QObject *receiver)
{
    process->disconnect(receiver);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(DesktopColorScheme::kGnomeTimeoutMs);
    }
    process->deleteLater();
}

} // namespace

DesktopColorScheme::DesktopColorScheme(QObject *parent)
    : QObject(parent),
      m_portalWatcher(kPortalService, QDBusConnection::sessionBus(),
                      QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    }
    // A portal that starts later takes over; one that goes away leaves the
    // GNOME setting to follow.
    connect(&m_portalWatcher, &QDBusServiceWatcher::serviceRegistered, this, &DesktopColorScheme::onPortalRegistered);
    connect(&m_portalWatcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        if (m_firstRead == FirstRead::Done && m_source == Source::Portal)
            followGnome(true);
    });
}

DesktopColorScheme::~DesktopColorScheme()
{
    stopFollowingGnome();
}

DesktopColorScheme::Brightness DesktopColorScheme::brightness()
{
    if (m_firstRead != FirstRead::Done)
        completeFirstRead();
    else if (m_source == Source::Gnome && !m_gnomeMonitor && m_gnomeStarted.hasExpired(kGnomeRestartMs))
        followGnome(true);
    return m_brightness;
}

void DesktopColorScheme::prepare()
{
    if (m_firstRead != FirstRead::NotAsked)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        askGnomeFirst();
        return;
    }
    m_firstRead = FirstRead::AskingPortal;
    m_firstPortal = bus.asyncCall(portalRead(), kPortalTimeoutMs);
    auto *watcher = new QDBusPendingCallWatcher(*m_firstPortal, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        if (m_firstRead == FirstRead::AskingPortal)
            takeFirstPortalAnswer();
    });
}

// Start-up: the window should open in the right theme, so the first answer
// is waited for, briefly.
void DesktopColorScheme::completeFirstRead()
{
    prepare();
    if (m_firstRead == FirstRead::AskingPortal) {
        m_firstPortal->waitForFinished();
        takeFirstPortalAnswer();
    }
    if (m_firstRead == FirstRead::AskingGnome) {
        QProcess *gsettings = m_firstGnome;
        // Finishing may already hand over the answer (finished() is emitted
        // from within the wait).
        const bool ran = gsettings->waitForFinished(kGnomeTimeoutMs);
        if (m_firstRead == FirstRead::AskingGnome)
            takeFirstGnomeAnswer(ran);
    }
}

void DesktopColorScheme::takeFirstPortalAnswer()
{
    const QDBusMessage reply = m_firstPortal->reply();
    m_firstPortal.reset();
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        m_brightness = fromPortalValue(reply.arguments().constFirst());
        m_source = Source::Portal;
        m_firstRead = FirstRead::Done;
        return;
    }
    askGnomeFirst();
}

void DesktopColorScheme::askGnomeFirst()
{
    m_firstRead = FirstRead::AskingGnome;
    m_firstGnome = gsettingsProcess(this);
    connect(m_firstGnome, &QProcess::finished, this, [this] {
        if (m_firstRead == FirstRead::AskingGnome)
            takeFirstGnomeAnswer(true);
    });
    connect(m_firstGnome, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && m_firstRead == FirstRead::AskingGnome)
            takeFirstGnomeAnswer(false);
    });
    m_firstGnome->start(kGsettings, {QStringLiteral("get"), kGnomeSchema, kColorScheme});
}

// ran: the process ended by itself (not failed to start, not timed out).
void DesktopColorScheme::takeFirstGnomeAnswer(bool ran)
{
    QProcess *gsettings = std::exchange(m_firstGnome, nullptr);
    const bool answered = ran && gsettings->exitStatus() == QProcess::NormalExit && gsettings->exitCode() == 0;
    m_brightness = answered ? fromGnomeValue(QString::fromUtf8(gsettings->readAllStandardOutput()))
                            : Brightness::Unknown;
    endProcess(gsettings, this);
    m_firstRead = FirstRead::Done;
    followGnome(false);
}

void DesktopColorScheme::onPortalRegistered()
{
    if (m_firstRead != FirstRead::Done)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(portalRead(), kPortalTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &DesktopColorScheme::onPortalReply);
}

void DesktopColorScheme::onPortalReply(QDBusPendingCallWatcher *watcher)
{
    watcher->deleteLater();
    const QDBusPendingReply<QVariant> reply = *watcher;
    if (reply.isError())
        return;
    stopFollowingGnome();
    m_source = Source::Portal;
    m_brightness = fromPortalValue(reply.value());
}

// One process for as long as there is no portal. It prints only changes, so
// the current value is read beside it (unless the first read has just read it).
void DesktopColorScheme::followGnome(bool readCurrent)
{
    m_source = Source::Gnome;
    stopFollowingGnome();
    m_gnomeStarted.start();
    m_gnomeMonitor = gsettingsProcess(this);
    connect(m_gnomeMonitor, &QProcess::readyReadStandardOutput, this, &DesktopColorScheme::onGnomeOutput);
    connect(m_gnomeMonitor, &QProcess::finished, this, &DesktopColorScheme::onGnomeMonitorEnded);
    connect(m_gnomeMonitor, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onGnomeMonitorEnded();
    });
    m_gnomeMonitor->start(kGsettings, {QStringLiteral("monitor"), kGnomeSchema, kColorScheme});
    if (!readCurrent)
        return;
    // Leaving the portal: what GNOME says now, unless the monitor has
    // already reported something newer.
    m_gnomeReported = false;
    auto *current = gsettingsProcess(this);
    QTimer::singleShot(kGnomeTimeoutMs, current, [current] { current->kill(); });
    connect(current, &QProcess::finished, this, [this, current](int exitCode, QProcess::ExitStatus status) {
        current->deleteLater();
        if (m_source != Source::Gnome || m_gnomeReported)
            return;
        m_brightness = status == QProcess::NormalExit && exitCode == 0
                           ? fromGnomeValue(QString::fromUtf8(current->readAllStandardOutput()))
                           : Brightness::Unknown;
    });
    connect(current, &QProcess::errorOccurred, this, [this, current](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        current->deleteLater();
        if (m_source == Source::Gnome && !m_gnomeReported)
            m_brightness = Brightness::Unknown;
    });
    current->start(kGsettings, {QStringLiteral("get"), kGnomeSchema, kColorScheme});
}

void DesktopColorScheme::stopFollowingGnome()
{
    if (!m_gnomeMonitor)
        return;
    endProcess(std::exchange(m_gnomeMonitor, nullptr), this);
}

void DesktopColorScheme::onGnomeOutput()
{
    while (m_gnomeMonitor && m_gnomeMonitor->canReadLine()) {
        const QString line = QString::fromUtf8(m_gnomeMonitor->readLine());
        if (const std::optional<Brightness> read = fromGnomeMonitorLine(line)) {
            m_brightness = *read;
            m_gnomeReported = true;
        }
    }
}

// No schema, no gsettings, or the process died: nothing follows the
// setting any more, so nothing is known. A later read tries again.
void DesktopColorScheme::onGnomeMonitorEnded()
{
    if (!m_gnomeMonitor)
        return;
    m_gnomeMonitor->disconnect(this);
    m_gnomeMonitor->deleteLater();
    m_gnomeMonitor = nullptr;
    if (m_source == Source::Gnome)
        m_brightness = Brightness::Unknown;
}

void DesktopColorScheme::onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    if (nameSpace != kAppearance || key != kColorScheme)
        return;
    // A portal that speaks is the source from now on, also when it speaks
    // before the first answer is in.
    if (m_firstRead == FirstRead::AskingGnome)
        endProcess(std::exchange(m_firstGnome, nullptr), this);
    m_firstPortal.reset();
    m_firstRead = FirstRead::Done;
    if (m_source == Source::Gnome)
        stopFollowingGnome();
    m_source = Source::Portal;
    m_brightness = fromPortalValue(QVariant::fromValue(value));
}

DesktopColorScheme::Brightness DesktopColorScheme::fromPortalValue(const QVariant &value)
{
    // Read() wraps the setting in a variant, and some portals wrap it twice.
    QVariant inner = value;
    // Example: a variant holding a variant holding 1 takes two turns to reach the plain 1, which
    // means Dark.
    while (inner.canConvert<QDBusVariant>() && inner.userType() == qMetaTypeId<QDBusVariant>())
        inner = inner.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    if (!ok)
        return Brightness::Unknown;
    if (scheme == 1)
        return Brightness::Dark;
    if (scheme == 2)
        return Brightness::Light;
    return Brightness::Unknown;
}

DesktopColorScheme::Brightness DesktopColorScheme::fromGnomeValue(const QString &output)
{
    QString value = output.trimmed();
    // For 'prefer-dark' with its quotes, 13 characters are left after trimming and mid(1, 11)
    // keeps the name. The length test stops a lone quote from counting as both ends.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    if (value == QLatin1String("prefer-dark"))
        return Brightness::Dark;
    if (value == QLatin1String("prefer-light"))
        return Brightness::Light;
    return Brightness::Unknown;
}

std::optional<DesktopColorScheme::Brightness> DesktopColorScheme::fromGnomeMonitorLine(const QString &line)
{
    const QString prefix = kColorScheme + QLatin1Char(':');
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(prefix))
        return std::nullopt;
    return fromGnomeValue(trimmed.mid(prefix.size()));
}
