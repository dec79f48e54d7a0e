// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <exception>

class AppLocalizations;

// What the sign-in methods screen shows for a failed attach or detach:
// the server's "last_auth_method" and "email_taken" in words, an
// authorisation failure with its code, a state error's own message, and
// anything else as "Couldn't complete it (<text>)".
QString signInMethodErrorText(const std::exception_ptr &failure, const AppLocalizations &strings);
