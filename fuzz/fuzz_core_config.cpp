// SPDX-License-Identifier: MIT
// The core's reader of the tunnel configuration JSON that the start functions
// receive, and the "host:port" reader it uses for the addresses in it.
#include "CoreConfig.h"
#include "HostPort.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// An address that was read, written again, reads back as the same address.
void checkRoundTrip(const HostPort &address, HostPort::PortRule rule)
{
    std::string error;
    const auto reread = HostPort::parse(address.toString(), rule, &error);
    if (!reread || reread->host != address.host || reread->port != address.port)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);

    for (const auto rule : {HostPort::PortRule::NonZero, HostPort::PortRule::ZeroAllowed}) {
        std::string error;
        if (const auto address = HostPort::parse(text, rule, &error)) {
            if (address->port == 0 && rule == HostPort::PortRule::NonZero)
                std::abort();
            checkRoundTrip(*address, rule);
        } else if (error.empty()) {
            std::abort();
        }
    }

    std::string error;
    const auto config = CoreConfig::fromJson(text, &error);
    if (!config) {
        if (error.empty())
            std::abort();
        return 0;
    }
    // An accepted configuration names a server with a usable port, and its
    // addresses survive being written and read again.
    std::string why;
    const auto server = HostPort::parse(config->server, HostPort::PortRule::NonZero, &why);
    if (!server || server->port == 0)
        std::abort();
    checkRoundTrip(*server, HostPort::PortRule::NonZero);
    checkRoundTrip(config->listen, HostPort::PortRule::ZeroAllowed);
    checkRoundTrip(config->dnsUpstream, HostPort::PortRule::NonZero);
    if (config->dnsUpstream.port == 0)
        std::abort();
    return 0;
}
