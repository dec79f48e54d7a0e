// SPDX-License-Identifier: MIT
#pragma once

#include "services/account/TextException.h"

// A support request without a server address or a session; nothing was
// sent. Text: "not_logged_in".
class SupportNotLoggedIn : public TextException {
public:
    SupportNotLoggedIn() : TextException(QStringLiteral("not_logged_in")) { }
};
