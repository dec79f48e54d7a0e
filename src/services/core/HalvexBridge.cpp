// SPDX-License-Identifier: MIT
#include "HalvexBridge.h"

#include "services/core/WorkerCall.h"
#include "services/core/JsonKinds.h"
#include "util/ConsoleLog.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>

#include <limits>

namespace {

// Runs the core's calls for the user interface and turns the returned texts into optionals, test
// results and statistics. A worker call captures the HalvexFFI pointer and its arguments by value,
// runs through WorkerCall and resumes the coroutine with the text; statusOnWorker() is that path
// for operations without extra handling. Empty text from a status call becomes std::nullopt.
// Queries skip the worker and use m_ffi directly. Whether a CoreCallError is caught or reaches the
// caller differs from method to method.
std::optional<QString> noneIfEmpty(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

HalvexBridge::HalvexBridge(HalvexFFI &ffi, QObject *parent) : QObject(parent), m_ffi(ffi) { }

// GCC 12 destroys a lambda's by-copy captures twice when the lambda is a
// temporary inside a co_await expression; every worker call below therefore
// names its callable first.
QCoro::Task<std::optional<QString>> HalvexBridge::statusOnWorker(std::function<QString()> call)
{
    // Nothing is caught here, so an exception from the call reaches whoever awaits the task,
    // unlike in startTunnel().
    const QString text = co_await WorkerCall::run<QString>(std::move(call));
    co_return noneIfEmpty(text);
}

// Gives a text for both kinds of failure: one the core returned and one thrown on the way,
// including while the JSON is built.
QCoro::Task<std::optional<QString>> HalvexBridge::startTunnel(TunnelConfig config)
{
    try {
        const QString json = config.toJson();
        consoleLog(QStringLiteral("[halvex-ffi] startTunnel called with: ") + config.server
                   + QStringLiteral(" transport=") + config.transport);
        // The lambda gets the binding's pointer and not this, so the worker does not touch the
        // bridge; the HalvexFFI must outlive the call.
        HalvexFFI *ffi = &m_ffi;
        std::function<QString()> call = [ffi, json] { return ffi->startTunnel(json); };
        const QString result = co_await WorkerCall::run<QString>(std::move(call));
        consoleLog(QStringLiteral("[halvex-ffi] startTunnel result: \"") + result + QLatin1Char('"'));
        co_return noneIfEmpty(result);
    } catch (const std::exception &e) {
        const QString failure = QString::fromUtf8(e.what());
        consoleLog(QStringLiteral("[halvex-ffi] startTunnel EXCEPTION: ") + failure);
        co_return failure;
    }
}

// Follows the same path and failure rule as startTunnel(), through another export and without log
// lines.
QCoro::Task<std::optional<QString>> HalvexBridge::startDesktopVPN(TunnelConfig config)
{
    try {
        const QString json = config.toJson();
        HalvexFFI *ffi = &m_ffi;
        std::function<QString()> call = [ffi, json] { return ffi->startDesktopVPN(json); };
        const QString result = co_await WorkerCall::run<QString>(std::move(call));
        co_return noneIfEmpty(result);
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
}

// Not a coroutine itself: it hands back statusOnWorker()'s task, so its lambda becomes a
// std::function parameter outside any co_await expression.
QCoro::Task<std::optional<QString>> HalvexBridge::stopTunnel()
{
    HalvexFFI *ffi = &m_ffi;
    return statusOnWorker([ffi] { return ffi->stopTunnel(); });
}

QCoro::Task<std::optional<QString>> HalvexBridge::setKillSwitch(bool enabled)
{
    HalvexFFI *ffi = &m_ffi;
    return statusOnWorker([ffi, enabled] { return ffi->setKillSwitch(enabled); });
}

QCoro::Task<std::optional<QString>> HalvexBridge::setDnsUpstream(QString upstream)
{
    HalvexFFI *ffi = &m_ffi;
    return statusOnWorker([ffi, upstream] { return ffi->setDnsUpstream(upstream); });
}

QCoro::Task<std::optional<QString>> HalvexBridge::installAutostart()
{
    HalvexFFI *ffi = &m_ffi;
    return statusOnWorker([ffi] { return ffi->installAutostart(); });
}

QCoro::Task<std::optional<QString>> HalvexBridge::uninstallAutostart()
{
    HalvexFFI *ffi = &m_ffi;
    return statusOnWorker([ffi] { return ffi->uninstallAutostart(); });
}

QCoro::Task<std::optional<QString>> HalvexBridge::refreshPolicy()
{
    HalvexFFI *ffi = &m_ffi;
    return statusOnWorker([ffi] { return ffi->refreshPolicy(); });
}

QCoro::Task<ConnectionTestResult> HalvexBridge::testConnection(QString server, QString sni, QString fingerprint,
                                                               QString psk, QString transport)
{
    try {
        HalvexFFI *ffi = &m_ffi;
        // Only "obfs" with a psk takes the longer export. "obfs" with an empty psk, or another
        // transport with a psk, takes the short one, which receives neither value.
        const bool full = transport == QLatin1String("obfs") && !psk.isEmpty();
        std::function<QString()> call = [=] {
            // transport and psk change places here: this method takes psk first,
            // testConnectionFull() takes it last. Both are QStrings, so the compiler would accept
            // a mix-up.
            return full ? ffi->testConnectionFull(server, sni, fingerprint, transport, psk)
                        : ffi->testConnection(server, sni, fingerprint);
        };
        const QString text = co_await WorkerCall::run<QString>(std::move(call));
        co_return decodeConnectionTest(text);
    } catch (const std::exception &e) {
        co_return ConnectionTestResult{-1, QString::fromUtf8(e.what())};
    }
}

// Checks in stages and returns at the first problem with latency -1 and a reason. {"latency_ms":
// 42} gives 42 and no error; {} keeps the default -1, also without an error.
ConnectionTestResult HalvexBridge::decodeConnectionTest(const QString &text)
{
    if (text.isEmpty())
        return {-1, QStringLiteral("No response")};
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {-1, QStringLiteral("FormatException: ") + parseError.errorString()};
    if (!doc.isObject())
        return {-1, QStringLiteral("connection test result is not a JSON object")};
    const QJsonObject obj = doc.object();
    ConnectionTestResult result;
    const QJsonValue latency = obj.value(QStringLiteral("latency_ms"));
    if (!latency.isUndefined()) {
        if (!JsonKinds::isInteger(latency))
            return {-1, QStringLiteral("\"latency_ms\" is not an integer")};
        // QJsonValue::toInt() would give 0, a perfect latency, for a value
        // beyond int.
        const double milliseconds = latency.toDouble();
        // A double holds every int exactly, so both limits compare exactly and the cast below
        // cannot overflow.
        if (milliseconds < std::numeric_limits<int>::min() || milliseconds > std::numeric_limits<int>::max())
            return {-1, QStringLiteral("\"latency_ms\" is out of range")};
        result.latencyMs = static_cast<int>(milliseconds);
    }
    const QJsonValue error = obj.value(QStringLiteral("error"));
    // A QJsonDocument is built from an array or an object, so an error that is not a string is
    // wrapped in an array, written compactly and stripped of the brackets: {"code":5} is written
    // as [{"code":5}] and ends as {"code":5}.
    if (!error.isUndefined() && !error.isNull())
        result.error =
            error.isString()
                ? error.toString()
                : QString::fromUtf8(QJsonDocument(QJsonArray{error}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    return result;
}

// The core's text is dropped and exceptions are only logged, so the task completes the same way in
// both cases.
QCoro::Task<void> HalvexBridge::recoverNetworking()
{
    try {
        HalvexFFI *ffi = &m_ffi;
        std::function<QString()> call = [ffi] { return ffi->recoverNetworking(); };
        co_await WorkerCall::run<QString>(std::move(call));
    } catch (const std::exception &e) {
        consoleLog(QStringLiteral("[halvex-bridge] recoverNetworking failed: ") + QString::fromUtf8(e.what()));
    }
}

// A failed core call and a text without statistics both give none, so a poll cannot tell them
// apart.
std::optional<TunnelStats> HalvexBridge::getStats()
{
    try {
        return decodeStats(m_ffi.getStats());
    } catch (const CoreCallError &) {
        return std::nullopt;
    }
}

std::optional<TunnelStats> HalvexBridge::decodeStats(const QString &text)
{
    if (text.isEmpty() || text == QLatin1String("{}"))
        return std::nullopt;
    // Unparsable text gives a null document, which fails isObject() just as an array does.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    return TunnelStats::fromJson(doc.object());
}

// A failed call reads as an empty address, while getConnectionState() lets the CoreCallError pass.
QString HalvexBridge::getListenAddr()
{
    try {
        return m_ffi.getListenAddr();
    } catch (const CoreCallError &) {
        return {};
    }
}

QString HalvexBridge::getConnectionState()
{
    return m_ffi.getConnectionState();
}

bool HalvexBridge::isAutostartInstalled()
{
    return m_ffi.isAutostartInstalled();
}

QString HalvexBridge::getPolicyStatus()
{
    return m_ffi.getPolicyStatus();
}

// An error text from the core is returned, but a CoreCallError, such as for a missing export, is
// thrown; setUserPolicyOverlay() returns both as text.
std::optional<QString> HalvexBridge::setPolicyCategoryEnabled(const QString &categoryId, bool enabled)
{
    return noneIfEmpty(m_ffi.setPolicyCategoryEnabled(categoryId, enabled));
}

std::optional<QString> HalvexBridge::clearPolicyCategoryOverride(const QString &categoryId)
{
    return noneIfEmpty(m_ffi.clearPolicyCategoryOverride(categoryId));
}

std::optional<QString> HalvexBridge::setUserPolicyOverlay(bool policyDisabled, const QString &overlayJson)
{
    try {
        return noneIfEmpty(m_ffi.setUserPolicyOverlay(policyDisabled, overlayJson));
    } catch (const CoreCallError &e) {
        return e.text();
    }
}

// The stream calls getStats() through this but belongs to owner, so the bridge must outlive it.
StatsSubscription *HalvexBridge::statsStream(QObject *owner, std::chrono::milliseconds period)
{
    return new StatsSubscription([this] { return getStats(); }, period, owner);
}
