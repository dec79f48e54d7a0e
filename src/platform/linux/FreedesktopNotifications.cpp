// SPDX-License-Identifier: MIT
#include "FreedesktopNotifications.h"

#include "util/ConsoleLog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {
// Sent as the last Notify argument, the expiry time, which the notification specification counts
// in milliseconds.
constexpr int kShownForMs = 8000;
}

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus))
{
}

void FreedesktopNotifications::show(const QString &title, const QString &body)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("halvex")}};
    // Servers may read the body as markup, images included; what the
    // client says there (a location, a core's error) is text.
    call << QStringLiteral("Halvex") << m_lastId << QStringLiteral("halvex") << title << body.toHtmlEscaped()
         << QStringList() << hints << kShownForMs;
    // The call is asynchronous, so show() returns before the server answers. The watcher is a
    // child of this object, so a reply still outstanding at destruction never reaches the lambda.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<uint> reply = *finished;
        // A failed call leaves m_lastId as it was, so the next show() still names the last bubble
        // the server confirmed.
        if (reply.isError()) {
            consoleLog(QStringLiteral("[halvex-desktop] notification not shown: ") + reply.error().name());
            return;
        }
        // Goes out as the replaces-id of the next Notify: it starts at 0, which asks for a new
        // bubble; if the server answers 7, the next call passes 7.
        m_lastId = reply.value();
    });
}
