// SPDX-License-Identifier: MIT
// The SOCKS5 greeting and request parsers of the core's proxy listener, fed
// whatever a local client may send.
#include "SocksProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const socks::Greeting greeting = socks::parseGreeting(bytes);
    if (greeting.status == socks::ParseStatus::Complete && greeting.consumed > bytes.size())
        std::abort();
    const socks::Request request = socks::parseRequest(bytes);
    if (request.status == socks::ParseStatus::Complete && request.consumed > bytes.size())
        std::abort();
    // The rest of a complete greeting is the request, as the listener reads it.
    if (greeting.status == socks::ParseStatus::Complete)
        socks::parseRequest(bytes.substr(greeting.consumed));
    return 0;
}
