// SPDX-License-Identifier: MIT
#pragma once

#include "SetupWizardStep.h"

#include <QList>

// The wizard's pages in order: five questions, then the summary page.
namespace SetupWizardSteps {

enum Index { Region = 0, PublicWifi = 1, Autostart = 2, Dns = 3, AutoConnect = 4, Done = 5 };
constexpr int kCount = 6;
constexpr int kQuestionCount = 5;

const QList<SetupWizardStep> &all();

} // namespace SetupWizardSteps
