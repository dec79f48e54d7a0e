// SPDX-License-Identifier: MIT
#include "LocalAuthentication.h"

#include "CredentialPrompt.h"

#if HALVEX_WITH_WINDOWS_HELLO
#include "WindowsHello.h"
#endif

namespace win32 {

// Only Available selects Hello. The other six values, Failed and NotBuiltIn among them, select the
// password prompt, so an availability check that goes wrong still leaves the user a way to verify.
AuthMethod methodFor(HelloAvailability availability)
{
    return availability == HelloAvailability::Available ? AuthMethod::Hello : AuthMethod::CredentialPrompt;
}

// Unavailable is the one outcome after which authenticateUser goes on to the credential prompt.
// Moving a result into or out of that group therefore decides whether the user is offered the
// password: RetriesExhausted becomes Refused and ends the attempt there.
AuthOutcome outcomeOf(HelloResult result)
{
    switch (result) {
    case HelloResult::Verified:
        return AuthOutcome::Verified;
    case HelloResult::Canceled:
        return AuthOutcome::Canceled;
    case HelloResult::RetriesExhausted:
        return AuthOutcome::Refused;
    case HelloResult::DeviceNotPresent:
    case HelloResult::NotConfiguredForUser:
    case HelloResult::DisabledByPolicy:
    case HelloResult::DeviceBusy:
        return AuthOutcome::Unavailable;
    case HelloResult::Failed:
        break;
    }
    return AuthOutcome::Failed;
}

const wchar_t *authKindFor(AuthMethod method)
{
    return method == AuthMethod::Hello ? L"hello" : L"password";
}

bool helloBuiltIn()
{
#if HALVEX_WITH_WINDOWS_HELLO
    return true;
#else
    return false;
#endif
}

HelloAvailability checkHelloAvailability()
{
#if HALVEX_WITH_WINDOWS_HELLO
    return hello::checkAvailability();
#else
    return HelloAvailability::NotBuiltIn;
#endif
}

HelloResult verifyWithHello(HWND owner, const std::wstring &message)
{
#if HALVEX_WITH_WINDOWS_HELLO
    return hello::verify(owner, message);
#else
    (void)owner;
    (void)message;
    // outcomeOf turns this into Unavailable, so a build without Hello reaches the credential
    // prompt even if it gets as far as this call.
    return HelloResult::DeviceNotPresent;
#endif
}

AuthOutcome authenticateUser(HWND owner, const std::wstring &caption, const std::wstring &message)
{
    if (methodFor(checkHelloAvailability()) == AuthMethod::Hello) {
        // Canceled, Refused and Failed are returned as they are, so a user who closes the Hello
        // prompt is not met by a second one.
        const AuthOutcome outcome = outcomeOf(verifyWithHello(owner, message));
        // A device unplugged or busy since the check: the password still works.
        if (outcome != AuthOutcome::Unavailable)
            return outcome;
    }
    return runCredentialPrompt(systemCredentialPromptSteps(owner, caption, message));
}

const char *outcomeName(AuthOutcome outcome)
{
    switch (outcome) {
    case AuthOutcome::Verified:
        return "verified";
    case AuthOutcome::Canceled:
        return "canceled";
    case AuthOutcome::Refused:
        return "refused";
    case AuthOutcome::Unavailable:
        return "unavailable";
    case AuthOutcome::Failed:
        break;
    }
    return "failed";
}

} // namespace win32
