// SPDX-License-Identifier: MIT
#pragma once

#include "SetupWizardAnswers.h"

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif
#include <QString>

class PreferencesStore;
class TunnelProvider;

// Turns the wizard's answers into tunnel settings, one after the other,
// each awaited, and then marks the wizard as seen. Unanswered questions
// change nothing.
class SetupWizardFinish {
public:
    static inline const QString SeenKey = QStringLiteral("setup_wizard_seen");

    static QCoro::Task<void> apply(SetupWizardAnswers answers, TunnelProvider &tunnel, PreferencesStore &prefs);
};
