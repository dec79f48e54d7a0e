// SPDX-License-Identifier: MIT
// The routing policy as it reaches the client: the core's policy status
// text, the personal overlay the account server sends (a JSON array of
// rules) and a personal rule stored in the preferences. The first byte picks
// which; the rest is the JSON text.
#include "FuzzRecords.h"

#include "services/policy/PersonalRule.h"
#include "services/policy/PolicyStatus.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>

using namespace FuzzRecords;

namespace {

// The status the client holds, written as JSON again, reads back the same:
// no member's kind (integer or fraction, null or false) is lost.
// The status written back in the server's own field names.
QVariantMap statusFields(const PolicyStatus &status)
{
    QVariantList categories;
    for (const PolicyCategory &category : status.categories) {
        categories.append(QVariantMap{
            {QStringLiteral("code"), category.code},
            {QStringLiteral("name"), category.name},
            {QStringLiteral("description"), category.description},
            {QStringLiteral("default_action"), category.defaultAction},
            {QStringLiteral("server_enabled"), category.serverEnabled},
            {QStringLiteral("user_override"), category.userOverride ? QVariant(*category.userOverride) : QVariant()},
            {QStringLiteral("action_override"), category.actionOverride},
            {QStringLiteral("rule_count"), category.ruleCount}});
    }
    return {{QStringLiteral("active"), status.active},
            {QStringLiteral("reason"), status.reason},
            {QStringLiteral("bundle_rev"), status.bundleRev},
            {QStringLiteral("active_rule_count"), status.activeRuleCount},
            {QStringLiteral("categories"), categories}};
}

void checkStatus(const PolicyStatus &status)
{
    const QByteArray text = QJsonDocument::fromVariant(statusFields(status)).toJson(QJsonDocument::Compact);
    const auto reread = attempt([&] { return PolicyStatus::fromJsonText(text); });
    if (!reread || *reread != status)
        std::abort();
}

// The overlay the client sends back to the server reads as the same rules.
void checkOverlay(const QList<PersonalRule> &rules)
{
    const QJsonDocument written = QJsonDocument::fromJson(PersonalRule::overlayJsonText(rules));
    if (!written.isArray())
        std::abort();
    const auto reread = attempt([&] { return PersonalRule::readOverlay(written.array()); });
    if (!reread || *reread != rules)
        std::abort();
}

// A rule stored locally reads back as itself.
void checkStoredRule(const PersonalRule &rule)
{
    const QJsonDocument stored = QJsonDocument::fromJson(rule.toStoredJsonText());
    if (!stored.isObject() || PersonalRule::fromStoredJson(stored.object()) != rule)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray text = bytes(data + 1, size - 1);
    const bool roundTrips = !mayHoldFeff(text);
    switch (data[0] % 3) {
    case 0:
        if (const auto status = attempt([&] { return PolicyStatus::fromJsonText(text); }); status && roundTrips)
            checkStatus(*status);
        break;
    case 1: {
        const QJsonDocument document = QJsonDocument::fromJson(text);
        if (!document.isArray())
            break;
        if (const auto rules = attempt([&] { return PersonalRule::readOverlay(document.array()); });
            rules && roundTrips)
            checkOverlay(*rules);
        break;
    }
    case 2: {
        const QJsonDocument document = QJsonDocument::fromJson(text);
        if (!document.isObject())
            break;
        if (const std::optional<PersonalRule> rule = PersonalRule::fromStoredJson(document.object());
            rule && roundTrips)
            checkStoredRule(*rule);
        break;
    }
    }
    return 0;
}
