// SPDX-License-Identifier: MIT
#include "PersonalRule.h"

#include "services/account/JsonFields.h"
#include "services/account/OrderedJsonObject.h"

// Converts rules between memory and their two JSON forms. A stored rule is read alone, and its
// failure becomes an empty result, so the caller can skip it. An overlay is read as a whole: a
// member of the wrong kind throws and no list is returned. Both writers insert keys in a fixed
// order through OrderedJsonObject.
std::optional<PersonalRule> PersonalRule::fromStoredJson(const QJsonObject &json)
{
    try {
        return PersonalRule{JsonFields::optionalString(json, QStringLiteral("domain")),
                            JsonFields::optionalString(json, QStringLiteral("action"), DefaultAction)};
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QByteArray PersonalRule::toStoredJsonText() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("domain"), domain);
    json.insert(QStringLiteral("action"), action);
    return json.toJson();
}

QList<PersonalRule> PersonalRule::readOverlay(const QJsonArray &overlay)
{
    QList<PersonalRule> rules;
    for (const QJsonValue &element : overlay) {
        if (!element.isObject())
            continue;
        const QJsonObject entry = element.toObject();
        const QString value = JsonFields::optionalString(entry, QStringLiteral("value")).trimmed();
        const QString action = JsonFields::optionalString(entry, QStringLiteral("action"), DefaultAction);
        // Comes after the action was read, so an action of the wrong kind throws even in an entry
        // with an empty value.
        if (value.isEmpty())
            continue;
        rules.append({value, action});
    }
    return rules;
}

QByteArray PersonalRule::overlayJsonText(const QList<PersonalRule> &rules)
{
    // The entries are already JSON text, so they are joined by hand; no rules give "[]".
    QByteArray text = "[";
    for (qsizetype i = 0; i < rules.size(); ++i) {
        if (i > 0)
            text += ',';
        OrderedJsonObject entry;
        entry.insert(QStringLiteral("type"), OverlayType);
        entry.insert(QStringLiteral("value"), rules.at(i).domain);
        entry.insert(QStringLiteral("action"), rules.at(i).action);
        text += entry.toJson();
    }
    text += ']';
    return text;
}
