// SPDX-License-Identifier: MIT
// Routing policy of the development tunnel: a small built-in bundle of
// categories, the user's per-category overrides and the account's overlay.
// Not thread-safe on its own; the owner serialises access.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

class PolicyState {
public:
    using Overrides = std::map<std::string, bool, std::less<>>;
    // Keeps the overrides as they would become; an error text refuses the
    // change, so what is in force is always what the next run restores.
    using Persist = std::function<std::string(const Overrides &)>;

    explicit PolicyState(Persist persist = {});

    // Takes the overrides of an earlier run; entries for categories this
    // bundle does not have are dropped. Gives how many were taken.
    std::size_t restoreOverrides(const Overrides &overrides);

    // The bundle is in force only while the tunnel runs.
    void setTunnelRunning(bool running);

    // Each returns an empty text on success, else the error.
    std::string refresh();
    std::string setCategoryEnabled(std::string_view code, bool enabled);
    std::string clearCategoryOverride(std::string_view code);
    std::string setUserOverlay(bool policyDisabled, std::string_view overlayJson);

    std::string statusJson() const;

private:
    struct Category {
        std::string code;
        std::string name;
        std::string description;
        std::string defaultAction;
        bool serverEnabled = false;
        long long ruleCount = 0;
    };

    const Category *findCategory(std::string_view code) const;
    bool inForce(const Category &category) const;
    std::string adopt(Overrides overrides);

    Persist m_persist;
    std::map<std::string, Category, std::less<>> m_bundle;
    Overrides m_userOverrides;
    bool m_running = false;
    bool m_policyDisabled = false;
    long long m_overlayRuleCount = 0;
};
