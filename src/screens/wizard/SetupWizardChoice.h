// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QVariant>

// One answer tile of a wizard question: its text and optional hint as
// string-table keys, and the value it stands for.
struct SetupWizardChoice {
    QString textKey;
    QString hintKey;
    QVariant value;
};
