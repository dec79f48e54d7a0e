// SPDX-License-Identifier: MIT
#include "services/storage/KeyringPresence.h"

// Credential Manager is part of every Windows session.
bool systemKeyringReachable()
{
    return true;
}

// Credential Manager opens with the user's session; it has no lock of its own.
bool systemKeyringLocked()
{
    return false;
}
