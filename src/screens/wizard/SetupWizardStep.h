// SPDX-License-Identifier: MIT
#pragma once

#include "SetupWizardChoice.h"

#include <QList>
#include <QString>

// One page of the setup wizard. The last page asks nothing and has no
// choices. Texts are string-table keys; icon names the summary row's icon.
struct SetupWizardStep {
    QString id;
    QString titleKey;
    QString bodyKey;
    QString icon;
    QList<SetupWizardChoice> choices;

    bool isQuestion() const { return !choices.isEmpty(); }
};
