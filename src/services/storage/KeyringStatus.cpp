// SPDX-License-Identifier: MIT
#include "KeyringStatus.h"

// Keeps the keyring's last known state; entering a different one also drops an earlier dismissal.
void KeyringStatus::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    m_dismissed = false;
    emit changed();
}

void KeyringStatus::retry()
{
    // Unlocked first, so that reads made in answer to the signal are not refused.
    setState(State::Available);
    emit retryRequested();
}

void KeyringStatus::dismiss()
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    emit changed();
}
