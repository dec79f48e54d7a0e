// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

// The wizard's answers; an unanswered (or skipped) question stays empty.
struct SetupWizardAnswers {
    std::optional<bool> restrictiveRegion;
    std::optional<bool> publicWifi;
    std::optional<bool> launchAtStartup;
    std::optional<QString> dnsChoice;
    std::optional<bool> connectOnLaunch;
};
