// SPDX-License-Identifier: MIT
#pragma once

#include "BuildConfig.h"

#include <QList>
#include <QString>
#include <QStringList>

// Every file an install puts under its prefix and what kind of file it is:
// the same list for `cmake --install` and for the package.
namespace InstalledFiles {

// A program must be executable, data must not be; a shared library may be
// either (distributions differ).
enum class Kind { Program, Library, Data };

// The tests use `what` as the data row name, so it should differ between entries to tell failures
// apart.
struct Entry {
    QString what;
    // No leading slash: the tests join it as "/usr" + "/" + path, and the package test looks the
    // result up as an exact string.
    QString path; // relative to the prefix
    // Program and Data have their permissions checked; a Library only has to be present.
    Kind kind;
};

// Base name of the desktop entry, metainfo, polkit policy and icons, so a changed id moves all of
// them; the entry's Icon key and the metainfo's id must equal it too.
inline QString appId()
{
    return QString::fromUtf8(BuildConfig::appId);
}

inline QStringList iconSizes()
{
    // "16,32" gives {"16", "32"}. Empty parts and spaces are kept, so a trailing comma would add
    // an icon path with no size.
    return QStringLiteral(HALVEX_ICON_SIZES).split(QLatin1Char(','));
}

// The desktop entry's Exec must start with this path's file name.
inline QString clientPath()
{
    return QStringLiteral(HALVEX_BINDIR "/halvex");
}

inline QString corePath()
{
    return QStringLiteral(HALVEX_CORE_INSTALL_DIR "/libhalvex.so");
}

// `file` is a bare name. The folders below qml spell the module's import name, Halvex.Scanner,
// which the QML engine resolves from the qml folder.
inline QString scannerModulePath(const QString &file)
{
    return QStringLiteral(HALVEX_CORE_INSTALL_DIR "/qml/Halvex/Scanner/") + file;
}

inline QString desktopEntryPath()
{
    return QStringLiteral(HALVEX_DATADIR "/applications/") + appId() + QStringLiteral(".desktop");
}

inline QString metainfoPath()
{
    return QStringLiteral(HALVEX_DATADIR "/metainfo/") + appId() + QStringLiteral(".metainfo.xml");
}

inline QString polkitPolicyPath()
{
    return QStringLiteral(HALVEX_DATADIR "/polkit-1/actions/") + appId() + QStringLiteral(".policy");
}

inline QString iconPath(const QString &size)
{
    // Both %1 take the same size: "48" gives icons/hicolor/48x48/apps/. arg() runs before the id
    // is appended, so it never rewrites the id.
    return QStringLiteral(HALVEX_DATADIR "/icons/hicolor/%1x%1/apps/").arg(size) + appId() + QStringLiteral(".png");
}

inline QString scalableIconPath()
{
    return QStringLiteral(HALVEX_DATADIR "/icons/hicolor/scalable/apps/") + appId() + QStringLiteral(".svg");
}

inline QString manualPagePath()
{
    return QStringLiteral(HALVEX_MANDIR "/man1/halvex.1.gz");
}

// The package test reads this list both ways: an entry without a file fails, and so does a
// packaged file without an entry. A new install rule therefore needs a row here.
inline QList<Entry> all()
{
    QList<Entry> entries{
        {QStringLiteral("client"), clientPath(), Kind::Program},
        {QStringLiteral("core library"), corePath(), Kind::Library},
        {QStringLiteral("scanner library"), QStringLiteral(HALVEX_CORE_INSTALL_DIR "/libhalvex_scanner.so"),
         Kind::Library},
        {QStringLiteral("scanner plugin"), scannerModulePath(QStringLiteral("libhalvex_scannerplugin.so")),
         Kind::Library},
        {QStringLiteral("scanner module"), scannerModulePath(QStringLiteral("qmldir")), Kind::Data},
        {QStringLiteral("scanner types"), scannerModulePath(QStringLiteral("halvex_scanner.qmltypes")), Kind::Data},
        {QStringLiteral("desktop entry"), desktopEntryPath(), Kind::Data},
        {QStringLiteral("AppStream data"), metainfoPath(), Kind::Data},
        {QStringLiteral("polkit action"), polkitPolicyPath(), Kind::Data},
        {QStringLiteral("scalable icon"), scalableIconPath(), Kind::Data},
        {QStringLiteral("copyright"), QStringLiteral(HALVEX_DATADIR "/doc/halvex/copyright"), Kind::Data},
        {QStringLiteral("changelog"), QStringLiteral(HALVEX_DATADIR "/doc/halvex/changelog.gz"), Kind::Data},
        {QStringLiteral("manual page"), manualPagePath(), Kind::Data},
    };
    // One row per configured size, such as "icon 48", so the list follows the build's setting.
    for (const QString &size : iconSizes())
        entries.append({QStringLiteral("icon ") + size, iconPath(size), Kind::Data});
    return entries;
}

} // namespace InstalledFiles
