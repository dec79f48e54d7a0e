// SPDX-License-Identifier: MIT
#pragma once

#include "Records.h"

// The machine identity a sign-in request carries.
struct ClientIdentity {
    QString deviceId;
    QString platform;
    QString hwIdKind;
    QString deviceLabel;
};

// The devices of an account, counted by the identifier the client sends.
class DeviceRegistry {
public:
    // Records the device's sign-in. False when it is a new device and the
    // account already has `limit` devices. A request without an identifier is
    // let in without being recorded: there is nothing to count it by.
    static bool admit(Account &account, const ClientIdentity &identity, int limit, const QDateTime &now);
};
