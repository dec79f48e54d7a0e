// SPDX-License-Identifier: MIT
// A "host:port" text as the configuration carries it ("[v6]:port" for IPv6).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct HostPort {
    std::string host; // without brackets
    std::uint16_t port = 0;

    enum class PortRule { NonZero, ZeroAllowed };

    // Returns nothing and sets *error when the text is not a usable address.
    static std::optional<HostPort> parse(std::string_view text, PortRule rule, std::string *error);

    // Joins host and port again, bracketing an IPv6 host.
    std::string toString() const;
};
