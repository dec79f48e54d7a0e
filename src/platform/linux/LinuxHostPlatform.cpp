// SPDX-License-Identifier: MIT
#include "LinuxHostPlatform.h"

#include "BuildConfig.h"
#include "DesktopColorScheme.h"
#include "StatusNotifierHostWatch.h"
#include "GraphicsHardware.h"
#include "FreedesktopNotifications.h"
#include "PolkitAuthenticator.h"
#include "services/device/DerivedMachineId.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
QString xdgDataHome()
{
    QString env = qEnvironmentVariable("XDG_DATA_HOME");
    if (!env.isEmpty())
        return env;
    return QDir::homePath() + QStringLiteral("/.local/share");
}
} // namespace

HostPlatform *createHostPlatform(QObject *parent)
{
    return new LinuxHostPlatform(parent);
}

QString LinuxHostPlatform::polkitActionId()
{
    return QString::fromUtf8(BuildConfig::polkitActionId);
}

LinuxHostPlatform::LinuxHostPlatform(QObject *parent) : HostPlatform(parent) { }

LinuxHostPlatform::LinuxHostPlatform(QDBusConnection authorityBus, QObject *parent)
    : HostPlatform(parent), m_authorityBus(std::move(authorityBus))
{
}

// The core keeps its log under LOCALAPPDATA when that is set (as on Windows),
// otherwise under the XDG data folder; both sides use this same rule.
QString LinuxHostPlatform::coreLogPath() const
{
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    const QString base = local.isEmpty() ? xdgDataHome() : local;
    return base + QStringLiteral("/halvex/halvex.log");
}

QString LinuxHostPlatform::appSupportDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString LinuxHostPlatform::downloadsDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString LinuxHostPlatform::documentsDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Never the machine id itself: an id derived from it for this application.
std::optional<QString> LinuxHostPlatform::machineId() const
{
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (std::optional<QString> id = DerivedMachineId::derive(QString::fromLatin1(file.read(64))))
            return id;
    }
    return std::nullopt;
}

// logind announces sleep and resume with PrepareForSleep(true/false).
void LinuxHostPlatform::watchPowerEvents()
{
    if (m_watchingPower)
        return;
    m_watchingPower = QDBusConnection::systemBus().connect(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(onPrepareForSleep(bool)));
}

void LinuxHostPlatform::onPrepareForSleep(bool sleeping)
{
    if (sleeping)
        emit willSleep();
    else
        emit wokeUp();
}

HostPlatform::Brightness LinuxHostPlatform::systemBrightness() const
{
    return colorScheme()->brightness();
}

void LinuxHostPlatform::prepareSystemBrightness() const
{
    colorScheme()->prepare();
}

DesktopColorScheme *LinuxHostPlatform::colorScheme() const
{
    if (!m_colorScheme)
        m_colorScheme = new DesktopColorScheme(const_cast<LinuxHostPlatform *>(this));
    return m_colorScheme;
}

// Watched from the first question on; the answer arrives by trayHostChanged().
bool LinuxHostPlatform::trayHostPresent() const
{
    if (!m_trayHost) {
        auto *self = const_cast<LinuxHostPlatform *>(this);
        m_trayHost = new StatusNotifierHostWatch(QDBusConnection::sessionBus(), self);
        connect(m_trayHost, &StatusNotifierHostWatch::presentChanged, self, &HostPlatform::trayHostChanged);
    }
    return m_trayHost->present();
}

bool LinuxHostPlatform::hasGraphicsHardware() const
{
    // Mesa's own switch for its software path.
    const QByteArray forced = qgetenv("LIBGL_ALWAYS_SOFTWARE").trimmed().toLower();
    const bool forcedSoftware = forced == "1" || forced == "true" || forced == "y" || forced == "yes";
    return GraphicsHardware::present(QStringLiteral("/dev"), forcedSoftware);
}

bool LinuxHostPlatform::showNotification(const QString &title, const QString &body)
{
    if (!m_notifications)
        m_notifications = new FreedesktopNotifications(QDBusConnection::sessionBus(), this);
    m_notifications->show(title, body);
    return true;
}

// Created on first use, like the colour scheme: a host that is never asked
// to verify the user never connects to the system bus for it.
PolkitAuthenticator &LinuxHostPlatform::polkit()
{
    if (!m_polkit) {
        m_polkit = new PolkitAuthenticator(m_authorityBus ? *m_authorityBus : QDBusConnection::systemBus(),
                                           polkitActionId(), this);
        connect(m_polkit, &PolkitAuthenticator::availabilityChanged, this, &HostPlatform::localAuthChanged);
    }
    return *m_polkit;
}

bool LinuxHostPlatform::localAuthAvailable() const
{
    return m_polkit && m_polkit->available();
}

// polkit does not say how the agent will ask; whatever the user has set up
// for the desktop (password, fingerprint) counts as one kind.
QStringList LinuxHostPlatform::enrolledLocalAuthKinds() const
{
    if (!localAuthAvailable())
        return {};
    return {QStringLiteral("system")};
}

// The outcome arrives by localAuthChanged(); nobody waits here.
void LinuxHostPlatform::refreshLocalAuth()
{
    polkit().startProbe();
}

QCoro::Task<bool> LinuxHostPlatform::authenticateLocally(QString reason)
{
    PolkitAuthenticator &authenticator = polkit();
    const PolkitAuthenticator::Outcome outcome = co_await authenticator.authenticate(std::move(reason));
    co_return outcome == PolkitAuthenticator::Outcome::Allowed;
}
