// SPDX-License-Identifier: MIT
#include "services/storage/KeyringPresence.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QStringList>

// A Secret Service (or KDE's wallet, which QtKeychain can also use) running
// on the session bus, or one the bus would start when asked.
bool systemKeyringReachable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    QDBusConnectionInterface *names = bus.interface();
    const QStringList keyrings{QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
                               QStringLiteral("org.kde.kwalletd5")};
    const QStringList startable = names->activatableServiceNames().value();
    for (const QString &name : keyrings) {
        if (names->isServiceRegistered(name).value() || startable.contains(name))
            return true;
    }
    return false;
}
