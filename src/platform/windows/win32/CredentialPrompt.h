// SPDX-License-Identifier: MIT
// The Windows credential prompt as a check that the current user is present:
// the prompt shows the current user's tile, the password entered is checked
// with LogonUserW, and the account it opens must be the one this process runs
// as. The password lives only in wiped buffers and is never logged or kept.
//
// Blocking: it waits for the user. Call it off the UI thread.
#pragma once

#include "LocalAuthentication.h"
#include "SecretText.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <functional>
#include <string>

namespace win32 {

// What the user typed, unpacked from the prompt's buffer.
struct EnteredCredential {
    SecretText userName; // "DOMAIN\user", "user@domain" or "user"
    SecretText domain;   // when the prompt gave it apart from the name
    SecretText password;
};

enum class PromptStatus { Entered, Canceled, Unavailable, Failed };

// The two system calls the flow is made of, apart so that the flow's rules
// (retries, cancel, refusal) are tested without a user at a prompt.
struct CredentialPromptSteps {
    // Shows the prompt, with the error of the previous attempt when it is not
    // ERROR_SUCCESS, and fills entered.
    std::function<PromptStatus(DWORD previousError, EnteredCredential &entered)> ask;
    // ERROR_SUCCESS when the credential opens the current user's account;
    // ERROR_LOGON_FAILURE for a wrong password or another account; any other
    // code ends the flow.
    std::function<DWORD(const EnteredCredential &entered)> check;
};

inline constexpr int kCredentialPromptAttempts = 3;

// Asks until the credential checks out, the user cancels, or attempts run
// out (Refused). The entered text is wiped after each check.
AuthOutcome runCredentialPrompt(const CredentialPromptSteps &steps, int attempts = kCredentialPromptAttempts);

// The real steps: CredUIPromptForWindowsCredentialsW owned by owner (may be
// null) with caption and message, CredUnPackAuthenticationBufferW, LogonUserW.
CredentialPromptSteps systemCredentialPromptSteps(HWND owner, std::wstring caption, std::wstring message);

// Splits "DOMAIN\user" into its parts; "user@domain" and "user" keep the
// whole text as the user with an empty domain (LogonUserW then resolves it).
struct SplitUserName {
    std::wstring domain;
    std::wstring user;
};
SplitUserName splitUserName(const std::wstring &userName);

// True when token belongs to the same account as this process.
bool tokenIsCurrentUser(HANDLE token);

} // namespace win32
