// SPDX-License-Identifier: MIT
#pragma once

// Whether the system has a keyring service the secure store could reach at
// all; each host's platform folder answers. The keychain library reports a
// keyring that is not there as an ordinary failure, and this tells the two
// apart.
bool systemKeyringReachable();

// Whether the keyring's default collection is locked. Where no prompt can
// unlock it, the keychain library reports its entries as absent, which is
// not the same thing: the entries are there, out of reach.
bool systemKeyringLocked();
