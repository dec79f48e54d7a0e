// SPDX-License-Identifier: MIT
#include "PolicyStatus.h"

#include "LiteralJson.h"
#include "PolicyFields.h"
#include "services/account/ResponseTypeException.h"

// Turns the core's status JSON into a PolicyStatus in two stages: the text is parsed and checked
// to be an object, then its fields are read and its categories converted in their order. A wrong
// shape leaves by exception, so a caller never gets a half-filled status. The parse-error status
// is built apart from that path, and the caller that catches has to choose it.
PolicyStatus PolicyStatus::parseError()
{
    PolicyStatus status;
    status.reason = ParseErrorReason;
    return status;
}

PolicyStatus PolicyStatus::fromJsonText(const QByteArray &text)
{
    const QVariant document = LiteralJson::parse(text);
    if (document.typeId() != QMetaType::QVariantMap)
        throw ResponseTypeException(QStringLiteral("the policy status is not a JSON object"));
    return fromJson(document.toMap());
}

PolicyStatus PolicyStatus::fromJson(const QVariantMap &json)
{
    PolicyStatus status;
    status.active = PolicyFields::boolean(json, QStringLiteral("active"));
    status.reason = PolicyFields::string(json, QStringLiteral("reason"));
    status.bundleRev = PolicyFields::truncatedNumber(json, QStringLiteral("bundle_rev"));
    status.activeRuleCount = PolicyFields::integer(json, QStringLiteral("active_rule_count"));

    const QVariant categories = json.value(QStringLiteral("categories"));
    // Null categories count as success with an empty list; a non-null value of another type is an
    // error.
    if (LiteralJson::isNull(categories))
        return status;
    if (categories.typeId() != QMetaType::QVariantList)
        throw ResponseTypeException(QStringLiteral("\"categories\" must be a list"));
    const QVariantList items = categories.toList();
    for (qsizetype i = 0; i < items.size(); ++i) {
        // One bad entry rejects the whole status. The index counts from zero, so the second entry
        // is reported as categories[1].
        if (items.at(i).typeId() != QMetaType::QVariantMap)
            throw ResponseTypeException(QStringLiteral("categories[%1] must be an object").arg(i));
        status.categories.append(PolicyCategory::fromJson(items.at(i).toMap()));
    }
    return status;
}
