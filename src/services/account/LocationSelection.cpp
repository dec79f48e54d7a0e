// SPDX-License-Identifier: MIT
#include "LocationSelection.h"

#include "JsonFields.h"
#include "OrderedJsonObject.h"

namespace {

// Stored key, query key and field, in the one order both forms use.
struct FieldSpelling {
    // Drives the conversions of a selection from one table that ties each optional field, by
    // member pointer, to its key in the stored JSON and its name in the query. The methods walk
    // the table from top to bottom, so a further field needs one more row to be tested, stored,
    // read and sent, and moving a row changes the order of the output. Presence and emptiness are
    // kept apart: an empty string is still a present field.
    const char *storedKey;
    const char *queryKey;
    std::optional<QString> LocationSelection::*field;
};

const FieldSpelling Fields[] = {
    {"country", "country", &LocationSelection::country},
    {"city", "city", &LocationSelection::city},
    {"server", "server_id", &LocationSelection::server},
    {"entry_country", "entry_country", &LocationSelection::entryCountry},
    {"entry_city", "entry_city", &LocationSelection::entryCity},
    {"entry_server", "entry_server_id", &LocationSelection::entryServer},
};

} // namespace

bool LocationSelection::isEmpty() const
{
    for (const FieldSpelling &spelling : Fields) {
        // Tests presence, not text: a field holding "" makes the selection non-empty although it
        // adds nothing to the query.
        if (this->*spelling.field)
            return false;
    }
    return true;
}

QJsonObject LocationSelection::toJson() const
{
    QJsonObject json;
    for (const FieldSpelling &spelling : Fields) {
        if (const std::optional<QString> &value = this->*spelling.field)
            json.insert(QLatin1String(spelling.storedKey), *value);
    }
    return json;
}

QByteArray LocationSelection::toJsonText() const
{
    // QJsonObject sorts its keys; the stored text keeps the documented order.
    OrderedJsonObject json;
    for (const FieldSpelling &spelling : Fields) {
        if (const std::optional<QString> &value = this->*spelling.field)
            json.insert(QLatin1String(spelling.storedKey), *value);
    }
    return json.toJson();
}

LocationSelection LocationSelection::fromJson(const QJsonObject &json)
{
    LocationSelection selection;
    for (const FieldSpelling &spelling : Fields) {
        const QString key = QLatin1String(spelling.storedKey);
        const QJsonValue value = json.value(key);
        // optionalString() would give "" for null and so make the field present. Skipping it keeps
        // the field absent, as it is when the key is missing.
        if (value.isUndefined() || value.isNull())
            continue;
        selection.*spelling.field = JsonFields::optionalString(json, key);
    }
    return selection;
}

QList<std::pair<QString, QString>> LocationSelection::queryParameters() const
{
    QList<std::pair<QString, QString>> parameters;
    for (const FieldSpelling &spelling : Fields) {
        const std::optional<QString> &value = this->*spelling.field;
        // Country "DE", city "" and server "s1" give country=DE and server_id=s1; the empty city
        // is left out here, though toJson() would store it.
        if (value && !value->isEmpty())
            parameters.append({QLatin1String(spelling.queryKey), *value});
    }
    return parameters;
}
