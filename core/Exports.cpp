// SPDX-License-Identifier: MIT
// The exported C functions: argument checks, exception fences and string
// ownership around TunnelCore. No C++ exception ever crosses this boundary.
#include "halvex.h"

#include "JsonValue.h"
#include "TunnelCore.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

// Wraps one process-wide TunnelCore in C functions that take and return plain C values. A call
// checks its required text, runs the operation on the shared core inside guarded(), and hands the
// result back as a malloc copy that the caller returns through HalvexFreeString. The autostart
// query differs: it gives a plain 0 or 1. The core is created on first use, and because calls
// reach it inside the exception handlers, a constructor that throws is reported like a failed
// operation and tried again on the next call.
TunnelCore &core()
{
    static TunnelCore instance;
    return instance;
}

// The copy uses malloc so that HalvexFreeString can release it with free; new[] would not match.
// The added byte holds the terminator, so an empty text still gives a valid one-byte string, not
// NULL.
char *toCString(const std::string &text)
{
    auto *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (!copy)
        std::abort(); // the contract forbids returning NULL
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

// Runs the operation and copies its text inside the try, so both are covered. The name appears
// just in the message: a std::exception saying "x" during "stop" gives "stop: internal error: x".
// Other exception types carry no text to add.
template<typename Operation>
char *guarded(const char *name, Operation &&operation)
{
    try {
        return toCString(operation());
    } catch (const std::exception &error) {
        return toCString(std::string(name) + ": internal error: " + error.what());
    } catch (...) {
        return toCString(std::string(name) + ": internal error");
    }
}

bool isMissing(const char *text)
{
    return text == nullptr || *text == '\0';
}

std::string missingArgument(const char *name)
{
    std::string error = std::string(name) + " is missing";
    core().logError(error);
    return error;
}

std::string connectionTestFailure(const std::string &error)
{
    JsonValue result(JsonValue::Object{});
    result.insert("latency_ms", -1);
    result.insert("error", error);
    return result.dump();
}

} // namespace

extern "C" {

char *HalvexStartTunnel(const char *configJson)
{
    return guarded("start", [&] {
        return isMissing(configJson) ? missingArgument("configuration")
                                     : core().start(configJson, TunnelCore::Mode::Proxy);
    });
}

char *HalvexStartDesktopVPN(const char *configJson)
{
    return guarded("start", [&] {
        return isMissing(configJson) ? missingArgument("configuration")
                                     : core().start(configJson, TunnelCore::Mode::DesktopVpn);
    });
}

char *HalvexStopTunnel(void)
{
    return guarded("stop", [] { return core().stop(); });
}

char *HalvexGetConnectionState(void)
{
    return guarded("state", [] { return core().connectionState(); });
}

char *HalvexGetStats(void)
{
    return guarded("stats", [] { return core().statsJson(); });
}

char *HalvexGetListenAddr(void)
{
    return guarded("listen address", [] { return core().listenAddress(); });
}

char *HalvexSetKillSwitch(int32_t enabled)
{
    // C callers pass a flag as an integer, and a value other than 0, including a negative one,
    // means on.
    return guarded("kill switch", [&] { return core().setKillSwitch(enabled != 0); });
}

char *HalvexSetDNSUpstream(const char *upstream)
{
    return guarded("dns upstream", [&] {
        return isMissing(upstream) ? missingArgument("dns upstream") : core().setDnsUpstream(upstream);
    });
}

char *HalvexRefreshPolicy(void)
{
    return guarded("policy refresh", [] { return core().refreshPolicy(); });
}

char *HalvexGetPolicyStatus(void)
{
    return guarded("policy status", [] { return core().policyStatusJson(); });
}

char *HalvexSetPolicyCategoryEnabled(const char *categoryId, int32_t enabled)
{
    return guarded("policy category", [&] {
        return isMissing(categoryId) ? missingArgument("category id")
                                     : core().setPolicyCategoryEnabled(categoryId, enabled != 0);
    });
}

char *HalvexClearPolicyCategoryOverride(const char *categoryId)
{
    return guarded("policy category", [&] {
        return isMissing(categoryId) ? missingArgument("category id") : core().clearPolicyCategoryOverride(categoryId);
    });
}

char *HalvexSetUserPolicyOverlay(int32_t policyDisabled, const char *overlayJson)
{
    // The overlay text is required even when policyDisabled is set: the check comes first, and a
    // missing text leaves the core's overlay as it was.
    return guarded("policy overlay", [&] {
        return isMissing(overlayJson) ? missingArgument("policy overlay")
                                      : core().setUserPolicyOverlay(policyDisabled != 0, overlayJson);
    });
}

// The two unnamed parameters are accepted to keep the C signature and are ignored; the result
// depends on the server alone.
char *HalvexTestConnection(const char *server, const char *, const char *)
{
    return guarded("connection test", [&] {
        return isMissing(server) ? connectionTestFailure("server address is missing") : core().testConnection(server);
    });
}

char *HalvexTestConnectionFull(const char *server, const char *, const char *, const char *, const char *)
{
    // The development tunnel has no handshake of its own: transport and key
    // change nothing about a plain TCP reachability test.
    return guarded("connection test", [&] {
        return isMissing(server) ? connectionTestFailure("server address is missing") : core().testConnection(server);
    });
}

char *HalvexInstallAutostart(const char *)
{
    return guarded("autostart", [] { return core().installAutostart(); });
}

char *HalvexUninstallAutostart(void)
{
    return guarded("autostart", [] { return core().uninstallAutostart(); });
}

// There is no string in which to report an error, so an exception is answered as not installed.
int32_t HalvexIsAutostartInstalled(void)
{
    try {
        return core().isAutostartInstalled() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

char *HalvexRecoverNetworking(void)
{
    return guarded("recover networking", [] { return core().recoverNetworking(); });
}

// Takes a string returned by the functions above, once. NULL is allowed, as free ignores it.
void HalvexFreeString(char *s)
{
    std::free(s);
}

} // extern "C"
