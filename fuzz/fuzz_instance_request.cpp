// SPDX-License-Identifier: MIT
// The line a second start of the client sends over the per-user socket.
#include "FuzzRecords.h"

#include "services/desktop/InstanceRequest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = FuzzRecords::bytes(data, size);
    const std::optional<InstanceRequest> request = parseInstanceRequest(bytes);
    if (!request)
        return 0;
    // Only client links are ever opened.
    if (request->command == InstanceRequest::Command::OpenLink && !isClientLink(request->link))
        std::abort();
    // What was accepted reads back the same after encoding (a link with a
    // lone surrogate cannot survive UTF-8, so only its command is compared).
    const std::optional<InstanceRequest> again = parseInstanceRequest(encodeInstanceRequest(*request));
    if (!again || again->command != request->command)
        std::abort();
    if (request->link.isValidUtf16() && again->link != request->link)
        std::abort();
    return 0;
}
