// SPDX-License-Identifier: MIT
#include "services/storage/KeyringPresence.h"

// Credential Manager is part of every Windows session.
bool systemKeyringReachable()
{
    return true;
}
