// SPDX-License-Identifier: MIT
#include "services/storage/KeyringPresence.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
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
    // A failed reply yields an empty list here, so an error counts as nothing startable and only
    // running services can match.
    const QStringList startable = names->activatableServiceNames().value();
    for (const QString &name : keyrings) {
        // Either condition is enough: a wallet that is not running but is listed as activatable
        // still counts as reachable.
        if (names->isServiceRegistered(name).value() || startable.contains(name))
            return true;
    }
    return false;
}

// The Secret Service's "default" collection, as its Locked property says.
bool systemKeyringLocked()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString name = QStringLiteral("org.freedesktop.secrets");
    // Asks only a service that already owns the name. A method call to an unowned name can make
    // the bus start its service, so this check comes before the calls below.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(name).value())
        return false;
    QDBusInterface service(name, QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"), bus);
    const QDBusReply<QDBusObjectPath> alias = service.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
    // ReadAlias answers "/" when no collection carries the alias, so there is nothing whose lock
    // could be read.
    if (!alias.isValid() || alias.value().path() == QLatin1String("/"))
        return false;
    QDBusInterface properties(name, alias.value().path(), QStringLiteral("org.freedesktop.DBus.Properties"), bus);
    const QDBusReply<QDBusVariant> locked = properties.call(
        QStringLiteral("Get"), QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked"));
    // Get wraps the property in a variant, hence the extra variant() step. A failed read returns
    // false, like the early exits, so false also covers "could not tell".
    return locked.isValid() && locked.value().variant().toBool();
}
