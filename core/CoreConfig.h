// SPDX-License-Identifier: MIT
// The tunnel configuration handed to the start functions, checked and typed.
#pragma once

#include "HostPort.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CoreConfig {
    std::string server;
    std::string transport = "tls";
    std::string sni;
    std::string fingerprint = "chrome";
    std::string userId; // secret-adjacent: never logged
    std::string psk;    // secret: never logged
    HostPort listen{"127.0.0.1", 10800};
    std::int64_t rotationThresholdKb = 12;
    std::string trafficProfile = "browsing";
    HostPort dnsUpstream{"1.1.1.1", 53};
    bool disableIpv6 = true;
    bool systemKillSwitch = false;
    std::string dnsListen = "127.0.0.1:53";
    std::string splitTunnelMode = "exclude";
    std::vector<std::string> splitTunnelCidrs;
    std::vector<std::string> splitTunnelDomains;
    bool killSwitch = false;
    std::string tlsFingerprintOverride;

    // Reads the configuration JSON; absent or null keys keep their defaults,
    // a value of the wrong kind or an unusable address is an error.
    static std::optional<CoreConfig> fromJson(std::string_view json, std::string *error);
};
