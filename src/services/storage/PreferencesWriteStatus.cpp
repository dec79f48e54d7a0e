// SPDX-License-Identifier: MIT
#include "PreferencesWriteStatus.h"

void PreferencesWriteStatus::report(const QString &failure)
{
    // A repeated failure with the same text emits nothing, so `started` fires once per reason.
    if (failure == m_failure)
        return;
    m_failure = failure;
    emit changed();
    if (!failure.isEmpty())
        emit started(failure);
}
