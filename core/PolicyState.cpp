// SPDX-License-Identifier: MIT
#include "PolicyState.h"

#include "JsonValue.h"

#include <algorithm>

namespace {

constexpr std::int64_t kBundleRevision = 7;

// The comparison is exact, so "Block" or "block " is not an action.
bool isAction(const std::string &action)
{
    return action == "tunnel" || action == "bypass" || action == "block";
}

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    // Blank text has to leave here, because the length computed below needs a real first and last
    // position.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    // For "  a b " first is 2 and last is 4, giving the 3 characters "a b"; inner blanks stay.
    return text.substr(first, last - first + 1);
}

// Counts the usable entries of an overlay: objects with a non-blank "value"
// and, when given, one of the three actions.
long long usableOverlayEntries(const JsonValue::Array &entries)
{
    return std::count_if(entries.begin(), entries.end(), [](const JsonValue &entry) {
        // find returns null for anything but an object, so stray numbers or strings in the array
        // are skipped rather than failing. Of {"value":"x"}, {"value":" "} and
        // {"value":"y","action":"drop"}, only the first counts.
        const JsonValue *value = entry.find("value");
        if (!value || !value->isString() || trimmed(value->asString()).empty())
            return false;
        const JsonValue *action = entry.find("action");
        return !action || (action->isString() && isAction(action->asString()));
    });
}

} // namespace

PolicyState::PolicyState(Persist persist) : m_persist(std::move(persist))
{
    const Category builtIn[] = {
        {"ads", "Ads and trackers", "Advertising and tracking domains", "block", true, 412},
        {"streaming", "Streaming", "Video and music streaming services", "tunnel", true, 86},
        {"social", "Social networks", "Social networks and messengers", "tunnel", true, 64},
        {"banking", "Local banking", "Banks and payment services, kept outside the tunnel", "bypass", false, 57},
        {"gaming", "Gaming", "Game stores and matchmaking servers", "bypass", false, 33},
    };
    for (const Category &category : builtIn)
        m_bundle.emplace(category.code, category);
}

void PolicyState::setTunnelRunning(bool running)
{
    m_running = running;
}

std::size_t PolicyState::restoreOverrides(const Overrides &overrides)
{
    m_userOverrides.clear();
    for (const auto &[code, enabled] : overrides) {
        if (findCategory(code))
            m_userOverrides.insert_or_assign(code, enabled);
    }
    return m_userOverrides.size();
}

std::string PolicyState::adopt(Overrides overrides)
{
    if (m_persist) {
        if (const std::string error = m_persist(overrides); !error.empty())
            return "the override could not be kept: " + error;
    }
    m_userOverrides = std::move(overrides);
    return {};
}

// Like the setters below, returns an empty string for success and the error text otherwise.
std::string PolicyState::refresh()
{
    if (!m_running)
        return "policy unavailable: the tunnel is not running";
    // The built-in bundle is compiled in: re-reading it cannot change it.
    return {};
}

std::string PolicyState::setCategoryEnabled(std::string_view code, bool enabled)
{
    if (code.empty())
        return "category id is empty";
    if (!m_running)
        return "policy unavailable: the tunnel is not running";
    if (!findCategory(code))
        return "unknown policy category: " + std::string(code);
    if (const auto it = m_userOverrides.find(code); it != m_userOverrides.end() && it->second == enabled)
        return {};
    Overrides changed = m_userOverrides;
    changed.insert_or_assign(std::string(code), enabled);
    return adopt(std::move(changed));
}

std::string PolicyState::clearCategoryOverride(std::string_view code)
{
    if (code.empty())
        return "category id is empty";
    if (!m_running)
        return "policy unavailable: the tunnel is not running";
    if (!findCategory(code))
        return "unknown policy category: " + std::string(code);
    const auto it = m_userOverrides.find(code);
    if (it == m_userOverrides.end())
        return {};
    Overrides changed = m_userOverrides;
    changed.erase(std::string(code));
    return adopt(std::move(changed));
}

// Works whether or not the tunnel is running. Both fields are assigned only after the text has
// passed both checks, so a rejected overlay leaves the earlier settings as they were.
std::string PolicyState::setUserOverlay(bool policyDisabled, std::string_view overlayJson)
{
    std::string error;
    const auto overlay = JsonValue::parse(overlayJson, &error);
    if (!overlay)
        return "policy overlay is not JSON: " + error;
    if (!overlay->isArray())
        return "policy overlay must be a JSON array";
    m_policyDisabled = policyDisabled;
    // Only the count is kept, not the entries, and it replaces the previous count. Unusable
    // entries lower the number but do not reject the overlay.
    m_overlayRuleCount = usableOverlayEntries(overlay->asArray());
    return {};
}

std::string PolicyState::statusJson() const
{
    JsonValue status(JsonValue::Object{});
    if (!m_running) {
        status.insert("active", false);
        status.insert("reason", "not_started");
        status.insert("bundle_rev", 0);
        status.insert("active_rule_count", 0);
        status.insert("categories", JsonValue::Array{});
        return status.dump();
    }

    JsonValue::Array categories;
    long long activeRules = 0;
    for (const auto &[code, category] : m_bundle) {
        JsonValue entry(JsonValue::Object{});
        entry.insert("code", category.code);
        entry.insert("name", category.name);
        entry.insert("description", category.description);
        entry.insert("default_action", category.defaultAction);
        entry.insert("server_enabled", category.serverEnabled);
        if (const auto it = m_userOverrides.find(code); it != m_userOverrides.end())
            entry.insert("user_override", it->second);
        entry.insert("action_override", "");
        entry.insert("rule_count", std::int64_t(category.ruleCount));
        categories.push_back(std::move(entry));
        if (inForce(category))
            activeRules += category.ruleCount;
    }

    // The account can switch the policy off; the categories stay listed so
    // the user still sees what would apply.
    status.insert("active", !m_policyDisabled);
    status.insert("reason", m_policyDisabled ? "disabled_by_account" : "");
    status.insert("bundle_rev", kBundleRevision);
    status.insert("active_rule_count", std::int64_t(m_policyDisabled ? 0 : activeRules));
    status.insert("categories", std::move(categories));
    status.insert("overlay_rule_count", std::int64_t(m_overlayRuleCount));
    return status.dump();
}

// The result points at the entry inside m_bundle, not at a copy; null means the code is unknown.
const PolicyState::Category *PolicyState::findCategory(std::string_view code) const
{
    const auto it = m_bundle.find(code);
    return it == m_bundle.end() ? nullptr : &it->second;
}

// The user's override decides when there is one, in either direction: true brings in banking,
// which is off by default, and false removes ads.
bool PolicyState::inForce(const Category &category) const
{
    const auto it = m_userOverrides.find(category.code);
    return it != m_userOverrides.end() ? it->second : category.serverEnabled;
}
