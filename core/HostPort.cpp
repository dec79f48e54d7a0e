// SPDX-License-Identifier: MIT
#include "HostPort.h"

#include "NetCompat.h"

namespace {

// Splits a "host:port" text into its parts under strict rules and joins them again. parse() takes
// one of two paths, for a bracketed IPv6 address or for a name or IPv4 address, and both end in
// the same port check; the host is kept without brackets and toString() puts them back. This
// helper rejects spaces, control characters and the marks of a URL or bracketed address, while
// bytes above 0x7f pass. It does not check that a name is well formed.
bool isPrintableHost(std::string_view host)
{
    for (const char c : host) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f || c == '/' || c == '[' || c == ']' || c == '@')
            return false;
    }
    return true;
}

bool isIpv6Literal(const std::string &host)
{
    in6_addr address{};
    return inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

} // namespace

std::optional<HostPort> HostPort::parse(std::string_view text, PortRule rule, std::string *error)
{
    auto reject = [&](const std::string &why) -> std::optional<HostPort> {
        if (error)
            *error = "invalid address \"" + std::string(text) + "\": " + why;
        return std::nullopt;
    };

    HostPort result;
    std::string_view portText;
    if (!text.empty() && text.front() == '[') {
        // For "[::1]:443" the bracket closes at index 4, so the host is the 3 characters from
        // index 1 and the port starts at index 6. The size test comes before text[close + 1] is
        // read.
        const auto close = text.find(']');
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return reject("expected [address]:port");
        result.host = std::string(text.substr(1, close - 1));
        portText = text.substr(close + 2);
        if (!isIpv6Literal(result.host))
            return reject("not an IPv6 address in brackets");
    } else {
        // Splitting at the last colon leaves any earlier one in the host. A bare "::1" gives the
        // host ":" and is refused below, since it is unclear where its address would end and a
        // port begin.
        const auto colon = text.rfind(':');
        if (colon == std::string_view::npos)
            return reject("expected host:port");
        result.host = std::string(text.substr(0, colon));
        portText = text.substr(colon + 1);
        if (result.host.find(':') != std::string::npos)
            return reject("an IPv6 address needs brackets");
        if (result.host.empty())
            return reject("the host is empty");
        if (!isPrintableHost(result.host))
            return reject("the host holds characters that cannot appear in a host name");
    }

    // At most five digits are let through, so the sum stays at or below 99999 and cannot overflow
    // before the range check. Leading zeros are accepted: "00080" is port 80.
    if (portText.empty() || portText.size() > 5)
        return reject("the port must be a number from 1 to 65535");
    unsigned port = 0;
    for (const char c : portText) {
        if (c < '0' || c > '9')
            return reject("the port must be a number from 1 to 65535");
        port = port * 10 + unsigned(c - '0');
    }
    if (port > 65535 || (port == 0 && rule == PortRule::NonZero))
        return reject("the port must be a number from 1 to 65535");
    result.port = std::uint16_t(port);
    return result;
}

std::string HostPort::toString() const
{
    const std::string portText = std::to_string(port);
    if (host.find(':') != std::string::npos)
        return "[" + host + "]:" + portText;
    return host + ":" + portText;
}
