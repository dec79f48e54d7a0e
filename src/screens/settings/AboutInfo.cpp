// SPDX-License-Identifier: MIT
#include "AboutInfo.h"

#include "BuildConfig.h"
#include "services/host/UserAgent.h"

#include <QtGlobal>

// Supplies the application version and the list of third-party libraries for display. The version
// is cut out of the user agent text on each call, while the constructor copies the static library
// list into the model once.
QString AboutInfo::version()
{
    const QString agent = UserAgent::value();
    // With no "/", lastIndexOf() gives -1, so mid(0) returns the whole text; "Name/1.2" gives
    // "1.2".
    return agent.mid(agent.lastIndexOf(QLatin1Char('/')) + 1);
}

AboutInfo::AboutInfo(QObject *parent) : QObject(parent), m_libraries(new ThirdPartyLibraryModel(this))
{
    m_libraries->replaceRows(libraries());
}

// Each name doubles as the row key in ThirdPartyLibraryModel. qVersion() reports the Qt library
// loaded at run time, which can differ from the one compiled against.
QList<ThirdPartyLibrary> AboutInfo::libraries()
{
    const auto entry = [](const QString &name, const QString &version, const QString &licence, const QString &use) {
        return ThirdPartyLibrary{name, version, licence, use};
    };
    // Everything halvex_client links or bundles; keep in step with its
    // target_link_libraries and resources.
    return {
        entry(QStringLiteral("Qt"), QString::fromLatin1(qVersion()), QStringLiteral("LGPL-3.0-only"),
              QString::fromLatin1(BuildConfig::qtModules)),
        entry(QStringLiteral("QCoro"), QString(), QStringLiteral("MIT"),
              QStringLiteral("Coroutines for Qt (Core, Network, Qml)")),
        entry(QStringLiteral("QtKeychain"), QString(), QStringLiteral("BSD-2-Clause, BSD-3-Clause"),
              QStringLiteral("Secure store")),
        entry(QStringLiteral("QR Code generator (qrcodegen)"), QString(), QStringLiteral("MIT"),
              QStringLiteral("QR codes")),
        entry(QStringLiteral("Flags (iso-flags-svg)"), QString(), QStringLiteral("Public domain"),
              QStringLiteral("Country flags")),
    };
}
