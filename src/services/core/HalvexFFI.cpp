// SPDX-License-Identifier: MIT
#include "HalvexFFI.h"

#include "BuildConfig.h"
#include "util/ConsoleLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <cstdint>

namespace {

using StringFn = char *(*)();
using StringFnS = char *(*)(const char *);
using StringFnI = char *(*)(int32_t);
using StringFnSI = char *(*)(const char *, int32_t);
using StringFnIS = char *(*)(int32_t, const char *);
using StringFnSSS = char *(*)(const char *, const char *, const char *);
using StringFnSSSSS = char *(*)(const char *, const char *, const char *, const char *, const char *);
using IntFn = int32_t (*)();
using FreeFn = void (*)(char *);

// Indexed by Export, so the names must stand in the enum's order: Export::StopTunnel is 2 and
// kExportNames[2] is "HalvexStopTunnel". A name out of place would send a call to another export
// through the wrong signature, with no error from the compiler.
constexpr const char *kExportNames[] = {"HalvexStartTunnel",
                                        "HalvexStartDesktopVPN",
                                        "HalvexStopTunnel",
                                        "HalvexGetConnectionState",
                                        "HalvexGetStats",
                                        "HalvexGetListenAddr",
                                        "HalvexSetKillSwitch",
                                        "HalvexSetDNSUpstream",
                                        "HalvexRefreshPolicy",
                                        "HalvexGetPolicyStatus",
                                        "HalvexSetPolicyCategoryEnabled",
                                        "HalvexClearPolicyCategoryOverride",
                                        "HalvexSetUserPolicyOverlay",
                                        "HalvexTestConnection",
                                        "HalvexTestConnectionFull",
                                        "HalvexInstallAutostart",
                                        "HalvexUninstallAutostart",
                                        "HalvexIsAutostartInstalled",
                                        "HalvexRecoverNetworking",
                                        "HalvexFreeString"};
// Compares lengths only: it stops a build where an enumerator or a name was added alone, but two
// swapped names would pass.
static_assert(std::size(kExportNames) == static_cast<size_t>(HalvexFFI::Export::Count));

QString platformFileName(const QString &name)
{
#if defined(Q_OS_WIN)
    return name + QStringLiteral(".dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("lib") + name + QStringLiteral(".dylib");
#else
    return QStringLiteral("lib") + name + QStringLiteral(".so");
#endif
}

QString runningExecutableDir()
{
    // applicationDirPath() needs an application object; without one the path comes from the
    // kernel's link to the running program.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // section(0, -2) drops the last part: "/opt/app/bin/client" gives "/opt/app/bin".
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

} // namespace

const char *HalvexFFI::exportName(Export e)
{
    return kExportNames[static_cast<size_t>(e)];
}

// Loads nothing; the first call that needs the library opens it, so a missing core does not make
// construction fail.
HalvexFFI::HalvexFFI(QString libraryName, QString executableDir)
    : m_libraryName(std::move(libraryName)), m_executableDir(std::move(executableDir))
{
}

HalvexFFI &HalvexFFI::shared()
{
    // Never destroyed: worker threads of hung core calls may still use it at exit.
    static auto *ffi = new HalvexFFI();
    return *ffi;
}

// Goes through the same library() and resolve() as the real calls, so exports found here are
// already cached for them. A reported problem fills one of its two fields: libraryError when
// opening failed, missingExports otherwise.
std::optional<HalvexFFI::LoadProblem> HalvexFFI::loadProblem()
{
    try {
        library();
    } catch (const CoreCallError &e) {
        // Without a library every lookup would fail for this one reason, so no export names are
        // listed.
        return LoadProblem{e.text(), {}};
    }
    QStringList missing;
    for (size_t i = 0; i < static_cast<size_t>(Export::Count); ++i) {
        // Caught for each export, so the list names all the missing ones instead of stopping at
        // the first.
        try {
            resolve(static_cast<Export>(i));
        } catch (const CoreCallError &) {
            missing << QLatin1String(kExportNames[i]);
        }
    }
    if (missing.isEmpty())
        return std::nullopt;
    return LoadProblem{{}, missing};
}

void HalvexFFI::init()
{
    const std::optional<LoadProblem> problem = loadProblem();
    if (!problem) {
        consoleLog(QStringLiteral("[halvex-ffi] dylib loaded: ") + library().fileName());
        return;
    }
    if (!problem->libraryError.isEmpty())
        consoleLog(QStringLiteral("[halvex-ffi] dylib load FAILED: ") + problem->libraryError);
    else
        consoleLog(QStringLiteral("[halvex-ffi] dylib loaded without %1")
                       .arg(problem->missingExports.join(QStringLiteral(", "))));
}

// m_library is set only after a successful load, so a failed search leaves nothing behind and the
// next call searches again. The reference stays usable after the lock is released, since an open
// library is not replaced.
QLibrary &HalvexFFI::library()
{
    // Held through the whole search, so of two threads arriving first, the second waits and then
    // finds the library open.
    QMutexLocker lock(&m_mutex);
    if (m_library && m_library->isLoaded())
        return *m_library;

    const QString fileName = platformFileName(m_libraryName);
    auto byName = std::make_unique<QLibrary>(fileName);
    if (byName->load()) {
        m_library = std::move(byName);
        return *m_library;
    }
    // Kept because the final exception joins the reasons from all the places tried.
    const QString byNameError = byName->errorString();

    const QString dir = m_executableDir.isEmpty() ? runningExecutableDir() : m_executableDir;
    auto beside = std::make_unique<QLibrary>(dir + QLatin1Char('/') + fileName);
    if (beside->load()) {
        m_library = std::move(beside);
        return *m_library;
    }
    const QString besideError = beside->errorString();

    // An installed client: the core in its own folder under the library
    // folder, at the same place relative to the executable wherever the
    // tree was installed.
    const QString coreDir = QString::fromUtf8(BuildConfig::coreDirFromExecutable);
    // A core folder of "." is the executable's own folder, which was just tried.
    if (coreDir != QLatin1String(".")) {
        // cleanPath() folds relative steps: "/opt/app/bin" with "../lib/app" would give
        // "/opt/app/lib/app".
        auto installed =
            std::make_unique<QLibrary>(QDir::cleanPath(dir + QLatin1Char('/') + coreDir) + QLatin1Char('/') + fileName);
        if (installed->load()) {
            m_library = std::move(installed);
            return *m_library;
        }
        throw CoreCallError(byNameError + QStringLiteral("; ") + besideError + QStringLiteral("; ")
                            + installed->errorString());
    }
    throw CoreCallError(byNameError + QStringLiteral("; ") + besideError);
}

// Looks an export up and keeps its address in the export's slot, so later calls read it without
// taking the mutex. A failed lookup stores nothing, which is what lets the next call try again.
// The cached addresses count on the library staying loaded; code that unloads it would have to
// clear the slots too.
void *HalvexFFI::resolve(Export e)
{
    auto &slot = m_functions[static_cast<size_t>(e)];
    if (void *fn = slot.load(std::memory_order_acquire))
        return fn;
    QLibrary &lib = library();
    void *fn = reinterpret_cast<void *>(lib.resolve(exportName(e)));
    if (!fn)
        throw CoreCallError(
            QStringLiteral("Failed to lookup symbol '%1': %2").arg(QLatin1String(exportName(e)), lib.errorString()));
    // Threads that race to this point store the same address, so the order of their stores does
    // not matter. Release pairs with the acquire load above.
    slot.store(fn, std::memory_order_release);
    return fn;
}

// Takes over a text returned by the core: copies it into a QString, then hands the buffer to
// HalvexFreeString, after which result must not be used. The export e serves only to name the call
// in error messages.
QString HalvexFFI::takeString(Export e, char *result)
{
    if (!result)
        throw CoreCallError(QLatin1String(exportName(e)) + QStringLiteral(" returned a null pointer"));
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // input.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The declared QString type matters: the decoder returns a lazy object, and converting it here
    // does the decoding before hasError() is read and the buffer is released.
    QString text = decode(QByteArrayView(result, static_cast<qsizetype>(qstrlen(result))));
    const bool malformed = decode.hasError();
    // Comes before the throw below, so malformed text is released as well.
    function<FreeFn>(Export::FreeString)(result);
    if (malformed)
        throw CoreCallError(QLatin1String(exportName(e)) + QStringLiteral(" returned text that is not valid UTF-8"));
    return text;
}

// Argument buffers are QByteArrays owned by each call's frame, so they are
// released on every path, including when the call or the decoding throws.

QString HalvexFFI::startTunnel(const QString &configJson)
{
    const QByteArray json = configJson.toUtf8();
    // function() looks the export up first, so a missing one throws before the core is entered.
    // The alias given to it must match the export's C signature, because the cast is unchecked.
    return takeString(Export::StartTunnel, function<StringFnS>(Export::StartTunnel)(json.constData()));
}

QString HalvexFFI::startDesktopVPN(const QString &configJson)
{
    const QByteArray json = configJson.toUtf8();
    return takeString(Export::StartDesktopVPN, function<StringFnS>(Export::StartDesktopVPN)(json.constData()));
}

QString HalvexFFI::stopTunnel()
{
    return takeString(Export::StopTunnel, function<StringFn>(Export::StopTunnel)());
}

QString HalvexFFI::getConnectionState()
{
    return takeString(Export::GetConnectionState, function<StringFn>(Export::GetConnectionState)());
}

QString HalvexFFI::getStats()
{
    return takeString(Export::GetStats, function<StringFn>(Export::GetStats)());
}

QString HalvexFFI::getListenAddr()
{
    return takeString(Export::GetListenAddr, function<StringFn>(Export::GetListenAddr)());
}

QString HalvexFFI::setKillSwitch(bool enabled)
{
    return takeString(Export::SetKillSwitch, function<StringFnI>(Export::SetKillSwitch)(enabled ? 1 : 0));
}

QString HalvexFFI::setDnsUpstream(const QString &upstream)
{
    const QByteArray arg = upstream.toUtf8();
    return takeString(Export::SetDNSUpstream, function<StringFnS>(Export::SetDNSUpstream)(arg.constData()));
}

QString HalvexFFI::refreshPolicy()
{
    return takeString(Export::RefreshPolicy, function<StringFn>(Export::RefreshPolicy)());
}

QString HalvexFFI::getPolicyStatus()
{
    return takeString(Export::GetPolicyStatus, function<StringFn>(Export::GetPolicyStatus)());
}

QString HalvexFFI::setPolicyCategoryEnabled(const QString &categoryId, bool enabled)
{
    const QByteArray id = categoryId.toUtf8();
    return takeString(Export::SetPolicyCategoryEnabled,
                      function<StringFnSI>(Export::SetPolicyCategoryEnabled)(id.constData(), enabled ? 1 : 0));
}

QString HalvexFFI::clearPolicyCategoryOverride(const QString &categoryId)
{
    const QByteArray id = categoryId.toUtf8();
    return takeString(Export::ClearPolicyCategoryOverride,
                      function<StringFnS>(Export::ClearPolicyCategoryOverride)(id.constData()));
}

// Flag first and text second, the reverse of setPolicyCategoryEnabled(); StringFnIS and StringFnSI
// keep the two apart.
QString HalvexFFI::setUserPolicyOverlay(bool policyDisabled, const QString &overlayJson)
{
    const QByteArray json = overlayJson.toUtf8();
    return takeString(Export::SetUserPolicyOverlay,
                      function<StringFnIS>(Export::SetUserPolicyOverlay)(policyDisabled ? 1 : 0, json.constData()));
}

QString HalvexFFI::testConnection(const QString &server, const QString &sni, const QString &fingerprint)
{
    const QByteArray a = server.toUtf8(), b = sni.toUtf8(), c = fingerprint.toUtf8();
    return takeString(Export::TestConnection,
                      function<StringFnSSS>(Export::TestConnection)(a.constData(), b.constData(), c.constData()));
}

QString HalvexFFI::testConnectionFull(const QString &server, const QString &sni, const QString &fingerprint,
                                      const QString &transport, const QString &psk)
{
    const QByteArray a = server.toUtf8(), b = sni.toUtf8(), c = fingerprint.toUtf8(), d = transport.toUtf8(),
                     e = psk.toUtf8();
    // Five pointers of one type: the order server, sni, fingerprint, transport, psk is kept by
    // hand, and a swap would compile.
    return takeString(Export::TestConnectionFull,
                      function<StringFnSSSSS>(Export::TestConnectionFull)(a.constData(), b.constData(), c.constData(),
                                                                          d.constData(), e.constData()));
}

QString HalvexFFI::installAutostart()
{
    // This export takes one text argument, here a constant, while the uninstall export takes none.
    return takeString(Export::InstallAutostart, function<StringFnS>(Export::InstallAutostart)(""));
}

QString HalvexFFI::uninstallAutostart()
{
    return takeString(Export::UninstallAutostart, function<StringFn>(Export::UninstallAutostart)());
}

// The answer is a number and not a text, so takeString() has no part in it and there is nothing to
// release. Any non-zero value counts as installed.
bool HalvexFFI::isAutostartInstalled()
{
    return function<IntFn>(Export::IsAutostartInstalled)() != 0;
}

QString HalvexFFI::recoverNetworking()
{
    return takeString(Export::RecoverNetworking, function<StringFn>(Export::RecoverNetworking)());
}
