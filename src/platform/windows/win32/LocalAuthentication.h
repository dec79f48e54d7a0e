// SPDX-License-Identifier: MIT
// Verifying that the current user is at the machine: Windows Hello where it
// is set up, else the Windows credential prompt (the account password). The
// Qt side calls authenticateUser on a worker thread and only ever sees the
// outcome; no password or PIN passes through this interface.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace win32 {

// UserConsentVerifier's availability, plus NotBuiltIn for a build without
// the Windows SDK's WinRT headers (the MinGW build) and Failed for an error
// reaching the system's verifier.
enum class HelloAvailability {
    Available,
    DeviceNotPresent,
    NotConfiguredForUser,
    DisabledByPolicy,
    DeviceBusy,
    NotBuiltIn,
    Failed,
};

// UserConsentVerifier's verification results, plus Failed for an error.
enum class HelloResult {
    Verified,
    DeviceNotPresent,
    NotConfiguredForUser,
    DisabledByPolicy,
    DeviceBusy,
    RetriesExhausted,
    Canceled,
    Failed,
};

enum class AuthOutcome {
    Verified,    // the user proved presence
    Canceled,    // the user closed the prompt
    Refused,     // wrong credentials until the attempts ran out, or locked out
    Unavailable, // no way to ask on this system
    Failed,      // an error on the way
};

enum class AuthMethod { Hello, CredentialPrompt };

// Hello when it is available, else the credential prompt.
AuthMethod methodFor(HelloAvailability availability);
AuthOutcome outcomeOf(HelloResult result);

// The kinds a verification here can use: "hello" or "password". Never empty:
// every Windows desktop has the credential prompt.
const wchar_t *authKindFor(AuthMethod method);

// Whether this build can ask Windows Hello at all.
bool helloBuiltIn();

// Blocking calls: run them off the UI thread.
HelloAvailability checkHelloAvailability();
HelloResult verifyWithHello(HWND owner, const std::wstring &message);

// Hello when available; the credential prompt when it is not, or when Hello
// turns out to be unusable at the moment of asking. owner may be null.
AuthOutcome authenticateUser(HWND owner, const std::wstring &caption, const std::wstring &message);

const char *outcomeName(AuthOutcome outcome);

} // namespace win32
