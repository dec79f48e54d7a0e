// SPDX-License-Identifier: MIT
// Shared by the fuzz targets of the client's record readers: turning the
// input into what a reader receives, and running a reader whose documented
// refusals (ResponseTypeException, ResponseFormatException) are fine while
// anything else it throws is a finding.
#pragma once

#include "services/account/JsonFields.h"
#include "services/account/ResponseFormatException.h"
#include "services/account/ResponseTypeException.h"

#include <QByteArray>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace FuzzRecords {

// The bytes as a response body.
inline QByteArray bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Runs a reader; none when it refuses the input the documented way.
template<typename Read>
auto attempt(Read &&read) -> std::optional<std::invoke_result_t<Read>>
{
    try {
        return read();
    } catch (const ResponseTypeException &) {
    } catch (const ResponseFormatException &) {
    }
    return std::nullopt;
}

// Qt 6.4's QJsonDocument::fromJson drops a U+FEFF that begins a string, as
// if it were a byte order mark, while its writer (and ours, which escapes
// as it does) writes that character raw. No text round trip through
// QJsonDocument can keep such a string; that is Qt's fault, not the
// record's. Targets that check such a round trip skip the check for input
// that may hold the character: raw, as a JSON escape or percent-encoded.
inline bool mayHoldFeff(const QByteArray &input)
{
    return input.contains("\xef\xbb\xbf") || input.toLower().contains("\\ufeff")
           || input.toLower().contains("%ef%bb%bf");
}

// The body decoded as the services decode it; none when it is no JSON object.
inline std::optional<QJsonObject> object(const QByteArray &body)
{
    return attempt([&] { return JsonFields::decodeObject(body); });
}

} // namespace FuzzRecords
