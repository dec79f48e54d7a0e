// SPDX-License-Identifier: MIT
#include "StatusNotifierHostWatch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

// Tracks whether a tray host is registered by reading a property of the watcher service and
// following its signals. A new owner of the service name leads to ask(), a lost owner clears the
// state at once, and the host signal sets it directly. All of these end in setPresent(), which
// signals only real changes.
const QString kService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kPath = QStringLiteral("/StatusNotifierWatcher");
const QString kInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

} // namespace

StatusNotifierHostWatch::StatusNotifierHostWatch(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_watcher(kService, m_bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                if (newOwner.isEmpty())
                    setPresent(false);
                else
                    ask();
            });
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("StatusNotifierHostRegistered"), this,
                  SLOT(onHostRegistered()));
    // The service may have been running before this object existed, in which case no owner change
    // would announce it.
    if (m_bus.isConnected())
        ask();
}

void StatusNotifierHostWatch::ask()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *done;
        // An error reply, for instance when no watcher is on the bus, counts as no host.
        setPresent(!reply.isError() && reply.value().variant().toBool());
    });
}

void StatusNotifierHostWatch::onHostRegistered()
{
    setPresent(true);
}

void StatusNotifierHostWatch::setPresent(bool present)
{
    if (present == m_present)
        return;
    m_present = present;
    emit presentChanged();
}
