// SPDX-License-Identifier: MIT
// The location catalogue the server publishes (GET /v1/locations) and the
// user's location choice as stored in the preferences. The first byte picks
// which; the rest is the JSON text.
#include "FuzzRecords.h"

#include "services/account/LocationCountry.h"
#include "services/account/LocationSelection.h"

#include <QJsonDocument>

#include <cstdlib>

using namespace FuzzRecords;

namespace {

// A choice is stored as its JSON text and read back at the next start.
void checkStoredSelection(const LocationSelection &selection)
{
    const QString stored = QString::fromUtf8(selection.toJsonText());
    const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8());
    if (!document.isObject())
        std::abort();
    const auto reread = attempt([&] { return LocationSelection::fromJson(document.object()); });
    if (!reread || *reread != selection)
        std::abort();
    // The object form carries the same fields.
    const auto fromObject = attempt([&] { return LocationSelection::fromJson(selection.toJson()); });
    if (!fromObject || *fromObject != selection)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray body = bytes(data + 1, size - 1);
    const std::optional<QJsonObject> json = object(body);
    if (!json)
        return 0;
    if (data[0] % 2 == 0) {
        attempt([&] { return LocationCountry::listFromJson(*json); });
    } else if (const auto selection = attempt([&] { return LocationSelection::fromJson(*json); })) {
        if (!mayHoldFeff(body))
            checkStoredSelection(*selection);
    }
    return 0;
}
