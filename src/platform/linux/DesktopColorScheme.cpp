// SPDX-License-Identifier: MIT
#include "DesktopColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QProcess>
#include <QTimer>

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
const QStringList kGsettingsArguments = {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                                         QStringLiteral("color-scheme")};

} // namespace

DesktopColorScheme::DesktopColorScheme(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus there is no subscription, and the answer then changes only through the
    // reads that brightness() makes.
    if (bus.isConnected()) {
        bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    }
}

DesktopColorScheme::~DesktopColorScheme() = default;

DesktopColorScheme::Brightness DesktopColorScheme::brightness()
{
    if (!m_primed) {
        readNow();
        m_primed = true;
    } else {
        refreshInBackground();
    }
    return m_brightness;
}

// Start-up: the window should open in the right theme, so the first answer
// is waited for, briefly.
void DesktopColorScheme::readNow()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        const QDBusMessage reply = bus.call(portalRead(), QDBus::Block, kPortalTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            // A portal reply settles the matter even when it maps to Unknown: a scheme of 0 does
            // not lead on to gsettings.
            m_brightness = fromPortalValue(reply.arguments().constFirst());
            return;
        }
    }
    QProcess gsettings;
    gsettings.start(kGsettings, kGsettingsArguments);
    if (gsettings.waitForFinished(kGnomeTimeoutMs) && gsettings.exitStatus() == QProcess::NormalExit
        && gsettings.exitCode() == 0) {
        m_brightness = fromGnomeValue(QString::fromUtf8(gsettings.readAllStandardOutput()));
        return;
    }
    // Still running here means the wait ran out. The process is killed and waited for before the
    // local QProcess is destroyed; a program that failed to start is NotRunning and skips this.
    // The waits add up to about 300 + 500 + 500 ms at worst.
    if (gsettings.state() != QProcess::NotRunning) {
        gsettings.kill();
        gsettings.waitForFinished(kGnomeTimeoutMs);
    }
    m_brightness = Brightness::Unknown;
}

void DesktopColorScheme::refreshInBackground()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        askGnomeInBackground();
        return;
    }
    // The time-out turns a silent portal into an error reply, so the refresh still comes to an
    // end.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(portalRead(), kPortalTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &DesktopColorScheme::onPortalReply);
}

void DesktopColorScheme::onPortalReply(QDBusPendingCallWatcher *watcher)
{
    watcher->deleteLater();
    // The typed reply is also an error when its signature is not a variant, so such an answer
    // falls back to gsettings too.
    const QDBusPendingReply<QVariant> reply = *watcher;
    if (reply.isError()) {
        askGnomeInBackground();
        return;
    }
    finishRefresh(fromPortalValue(reply.value()));
}

void DesktopColorScheme::askGnomeInBackground()
{
    auto *gsettings = new QProcess(this);
    // A gsettings that hangs is stopped; its finished() then reports a crash.
    QTimer::singleShot(kGnomeTimeoutMs, gsettings, [gsettings] { gsettings->kill(); });
    connect(gsettings, &QProcess::finished, this, [this, gsettings](int exitCode, QProcess::ExitStatus status) {
        gsettings->deleteLater();
        if (status != QProcess::NormalExit || exitCode != 0) {
            finishRefresh(Brightness::Unknown);
            return;
        }
        finishRefresh(fromGnomeValue(QString::fromUtf8(gsettings->readAllStandardOutput())));
    });
    // A program that cannot be started never emits finished(), so the refresh has to end here.
    // Other errors are left alone: a crash or a kill also reaches finished(), which ends the
    // refresh itself.
    connect(gsettings, &QProcess::errorOccurred, this, [this, gsettings](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        gsettings->deleteLater();
        finishRefresh(Brightness::Unknown);
    });
    gsettings->start(kGsettings, kGsettingsArguments);
}

// Each path of a refresh has to end here, because nothing else clears m_refreshing; while it stays
// set, refreshInBackground() returns without asking.
void DesktopColorScheme::finishRefresh(Brightness brightness)
{
    m_brightness = brightness;
    m_refreshing = false;
}

void DesktopColorScheme::onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    if (nameSpace == kAppearance && key == kColorScheme)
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
