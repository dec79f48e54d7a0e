/* SPDX-License-Identifier: MIT */
/* C ABI of the halvex core library. Every returned string is allocated by the
 * library, never NULL, and must be passed back once to HalvexFreeString.
 * "Status" results are empty on success, else an error text. */
#ifndef HALVEX_CORE_H
#define HALVEX_CORE_H

/* A C header: <cstdint> is C++ only. */
#include <stdint.h> /* NOLINT(modernize-deprecated-headers) */

#if defined(_WIN32)
#define HALVEX_API __declspec(dllexport)
#else
#define HALVEX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

HALVEX_API char *HalvexStartTunnel(const char *configJson);
HALVEX_API char *HalvexStartDesktopVPN(const char *configJson);
HALVEX_API char *HalvexStopTunnel(void);
HALVEX_API char *HalvexGetConnectionState(void);
HALVEX_API char *HalvexGetStats(void);
HALVEX_API char *HalvexGetListenAddr(void);
HALVEX_API char *HalvexSetKillSwitch(int32_t enabled);
HALVEX_API char *HalvexSetDNSUpstream(const char *upstream);
HALVEX_API char *HalvexRefreshPolicy(void);
HALVEX_API char *HalvexGetPolicyStatus(void);
HALVEX_API char *HalvexSetPolicyCategoryEnabled(const char *categoryId, int32_t enabled);
HALVEX_API char *HalvexClearPolicyCategoryOverride(const char *categoryId);
HALVEX_API char *HalvexSetUserPolicyOverlay(int32_t policyDisabled, const char *overlayJson);
HALVEX_API char *HalvexTestConnection(const char *server, const char *sni, const char *fingerprint);
HALVEX_API char *HalvexTestConnectionFull(const char *server, const char *sni, const char *fingerprint,
                                          const char *transport, const char *psk);
HALVEX_API char *HalvexInstallAutostart(const char *unused);
HALVEX_API char *HalvexUninstallAutostart(void);
HALVEX_API int32_t HalvexIsAutostartInstalled(void);
HALVEX_API char *HalvexRecoverNetworking(void);
HALVEX_API void HalvexFreeString(char *s);

#ifdef __cplusplus
}
#endif

#endif
