// SPDX-License-Identifier: MIT
// Scriptable stand-in for the core used by the bridge tests.
#include "halvex.h"

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#if defined(_WIN32)
#define FAKE_API extern "C" __declspec(dllexport)
#else
#define FAKE_API extern "C" __attribute__((visibility("default")))
#endif

namespace {

struct Script {
    std::optional<std::string> result; // nullopt: the default answer
    bool returnNull = false;
    int delayMs = 0;
    bool held = false; // calls wait until the test lets them go
    int calls = 0;
    std::string lastArgs;
};

std::mutex g_mutex;
std::condition_variable g_released;
std::map<std::string, Script> g_scripts;
std::atomic<int> g_liveStrings{0};

char *dup(const std::string &s)
{
    char *p = static_cast<char *>(std::malloc(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    g_liveStrings.fetch_add(1);
    return p;
}

std::string joinArgs(std::initializer_list<std::string> args)
{
    std::string out;
    for (const auto &a : args) {
        if (!out.empty())
            out += '\x1f';
        out += a;
    }
    return out;
}

std::string str(const char *s)
{
    return s ? std::string(s) : std::string("<null>");
}

// Records the call, waits while the function is held, sleeps for its
// scripted delay (outside the lock) and returns the answer to give.
char *answer(const char *fn, const std::string &fallback, const std::string &args = {})
{
    int delay = 0;
    bool null = false;
    std::string text = fallback;
    {
        std::unique_lock lock(g_mutex);
        {
            Script &s = g_scripts[fn];
            ++s.calls;
            s.lastArgs = args;
        }
        g_released.wait(lock, [fn] { return !g_scripts[fn].held; });
        // Looked up again: a reset while waiting replaces the script.
        const Script &s = g_scripts[fn];
        delay = s.delayMs;
        null = s.returnNull;
        if (s.result)
            text = *s.result;
    }
    if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return null ? nullptr : dup(text);
}

} // namespace

// ---- test-only exports --------------------------------------------------------

FAKE_API void FakeCore_Reset()
{
    std::lock_guard lock(g_mutex);
    g_scripts.clear();
    g_released.notify_all();
}

// While held, calls of `fn` wait inside the core until it is let go.
FAKE_API void FakeCore_SetHeld(const char *fn, int held)
{
    std::lock_guard lock(g_mutex);
    g_scripts[fn].held = held != 0;
    g_released.notify_all();
}

FAKE_API void FakeCore_SetResult(const char *fn, const char *text)
{
    std::lock_guard lock(g_mutex);
    Script &s = g_scripts[fn];
    s.returnNull = text == nullptr;
    s.result = text ? std::optional<std::string>(text) : std::nullopt;
}

FAKE_API void FakeCore_SetDelayMs(const char *fn, int ms)
{
    std::lock_guard lock(g_mutex);
    g_scripts[fn].delayMs = ms;
}

FAKE_API int FakeCore_CallCount(const char *fn)
{
    std::lock_guard lock(g_mutex);
    return g_scripts[fn].calls;
}

// Arguments of the last call joined with U+001F; valid until the next call
// of this function. Tests ask from one thread. Not thread_local: the leak
// checker of the sanitizer build misreads the dynamic TLS of a library opened
// at run time (clang 14 with this glibc) and aborts at exit.
FAKE_API const char *FakeCore_LastArgs(const char *fn)
{
    static std::string copy;
    std::lock_guard lock(g_mutex);
    copy = g_scripts[fn].lastArgs;
    return copy.c_str();
}

// Strings handed out and not yet given back to HalvexFreeString.
FAKE_API int FakeCore_LiveStrings()
{
    return g_liveStrings.load();
}

// ---- the core's exports -------------------------------------------------------

extern "C" {

char *HalvexStartTunnel(const char *c)
{
    return answer("HalvexStartTunnel", "", str(c));
}
char *HalvexStartDesktopVPN(const char *c)
{
    return answer("HalvexStartDesktopVPN", "", str(c));
}
char *HalvexStopTunnel(void)
{
    return answer("HalvexStopTunnel", "");
}
char *HalvexGetConnectionState(void)
{
    return answer("HalvexGetConnectionState", "disconnected");
}
#ifndef FAKECORE_PARTIAL
char *HalvexGetStats(void)
{
    return answer("HalvexGetStats", "{}");
}
#endif
char *HalvexGetListenAddr(void)
{
    return answer("HalvexGetListenAddr", "");
}
char *HalvexSetKillSwitch(int32_t on)
{
    return answer("HalvexSetKillSwitch", "", std::to_string(on));
}
char *HalvexSetDNSUpstream(const char *u)
{
    return answer("HalvexSetDNSUpstream", "", str(u));
}
char *HalvexRefreshPolicy(void)
{
    return answer("HalvexRefreshPolicy", "");
}
char *HalvexGetPolicyStatus(void)
{
    return answer("HalvexGetPolicyStatus", "{}");
}
char *HalvexSetPolicyCategoryEnabled(const char *id, int32_t on)
{
    return answer("HalvexSetPolicyCategoryEnabled", "", joinArgs({str(id), std::to_string(on)}));
}
char *HalvexClearPolicyCategoryOverride(const char *id)
{
    return answer("HalvexClearPolicyCategoryOverride", "", str(id));
}
char *HalvexSetUserPolicyOverlay(int32_t disabled, const char *json)
{
    return answer("HalvexSetUserPolicyOverlay", "", joinArgs({std::to_string(disabled), str(json)}));
}
char *HalvexTestConnection(const char *server, const char *sni, const char *fp)
{
    return answer("HalvexTestConnection", "{\"latency_ms\":7}", joinArgs({str(server), str(sni), str(fp)}));
}
#ifndef FAKECORE_PARTIAL
char *HalvexTestConnectionFull(const char *server, const char *sni, const char *fp, const char *transport,
                               const char *psk)
{
    return answer("HalvexTestConnectionFull", "{\"latency_ms\":9}",
                  joinArgs({str(server), str(sni), str(fp), str(transport), str(psk)}));
}
#endif
char *HalvexInstallAutostart(const char *unused)
{
    return answer("HalvexInstallAutostart", "", str(unused));
}
char *HalvexUninstallAutostart(void)
{
    return answer("HalvexUninstallAutostart", "");
}
int32_t HalvexIsAutostartInstalled(void)
{
    char *text = answer("HalvexIsAutostartInstalled", "0");
    const int32_t value = text ? std::atoi(text) : 0;
    if (text) {
        std::free(text);
        g_liveStrings.fetch_sub(1);
    }
    return value;
}
char *HalvexRecoverNetworking(void)
{
    return answer("HalvexRecoverNetworking", "");
}
void HalvexFreeString(char *s)
{
    if (s) {
        g_liveStrings.fetch_sub(1);
        std::free(s);
    }
}

} // extern "C"
