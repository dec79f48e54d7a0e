// SPDX-License-Identifier: MIT
// The core's JSON reader, fed the texts the client hands to the core (the
// tunnel configuration, the policy overlay). What the reader accepts, the
// core's writer must write in a form the reader reads back unchanged.
#include "JsonValue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::string error;
    const auto value = JsonValue::parse(text, &error);
    if (!value) {
        // A refusal always says why.
        if (error.empty())
            std::abort();
        return 0;
    }
    const std::string written = value->dump();
    std::string rereadError;
    const auto reread = JsonValue::parse(written, &rereadError);
    if (!reread)
        std::abort();
    if (reread->dump() != written)
        std::abort();
    return 0;
}
