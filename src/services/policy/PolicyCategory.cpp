// SPDX-License-Identifier: MIT
#include "PolicyCategory.h"

#include "PolicyFields.h"

// Reads one category member by member and returns it only when all have the right kind, since a
// wrong one throws. Only user_override keeps "absent" apart from false, because inForce() must
// know when to fall back to the server's choice.
PolicyCategory PolicyCategory::fromJson(const QVariantMap &json)
{
    PolicyCategory category;
    category.code = PolicyFields::string(json, QStringLiteral("code"));
    category.name = PolicyFields::string(json, QStringLiteral("name"));
    category.description = PolicyFields::string(json, QStringLiteral("description"));
    category.defaultAction = PolicyFields::string(json, QStringLiteral("default_action"), QStringLiteral("tunnel"));
    category.serverEnabled = PolicyFields::boolean(json, QStringLiteral("server_enabled"));
    category.userOverride = PolicyFields::optionalBoolean(json, QStringLiteral("user_override"));
    category.actionOverride = PolicyFields::string(json, QStringLiteral("action_override"));
    category.ruleCount = PolicyFields::integer(json, QStringLiteral("rule_count"));
    return category;
}
