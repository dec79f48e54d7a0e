// SPDX-License-Identifier: MIT
// Local authentication on Windows: the choice between Windows Hello and the
// credential prompt, the prompt's rules (retries, cancel, refusal) driven
// through scripted steps, the pieces that run for real under Wine (token
// comparison, user-name splitting, wiping), and the whole chain under Wine,
// which has neither Hello nor the prompt and must never count as verified.
#include "CredentialPrompt.h"
#include "LocalAuthentication.h"
#include "SecretText.h"

#include "../Win32Check.h"
#include "../WineHost.h"

#include <cwchar>
#include <string>
#include <vector>

using namespace win32;

// Guards which prompt the user gets.
TEST_CASE(helloOnlyWhenAvailable)
{
    struct Row {
        const char *name;
        HelloAvailability availability;
        AuthMethod expected;
    };
    const Row rows[] = {
        {"available", HelloAvailability::Available, AuthMethod::Hello},
        {"no device", HelloAvailability::DeviceNotPresent, AuthMethod::CredentialPrompt},
        {"not set up", HelloAvailability::NotConfiguredForUser, AuthMethod::CredentialPrompt},
        {"disabled by policy", HelloAvailability::DisabledByPolicy, AuthMethod::CredentialPrompt},
        {"device busy", HelloAvailability::DeviceBusy, AuthMethod::CredentialPrompt},
        {"not built in", HelloAvailability::NotBuiltIn, AuthMethod::CredentialPrompt},
        {"check failed", HelloAvailability::Failed, AuthMethod::CredentialPrompt},
    };
    for (const Row &row : rows) {
        const check::Row named(row.name);
        CHECK_EQ(methodFor(row.availability), row.expected);
    }
    CHECK(std::wcscmp(authKindFor(AuthMethod::Hello), L"hello") == 0);
    CHECK(std::wcscmp(authKindFor(AuthMethod::CredentialPrompt), L"password") == 0);
}

// Guards that only a verified result unlocks, and that a vanished device
// (Unavailable) is told apart so the password prompt can take over.
TEST_CASE(helloResults)
{
    struct Row {
        const char *name;
        HelloResult result;
        AuthOutcome expected;
    };
    const Row rows[] = {
        {"verified", HelloResult::Verified, AuthOutcome::Verified},
        {"canceled", HelloResult::Canceled, AuthOutcome::Canceled},
        {"retries exhausted", HelloResult::RetriesExhausted, AuthOutcome::Refused},
        {"device gone", HelloResult::DeviceNotPresent, AuthOutcome::Unavailable},
        {"not set up", HelloResult::NotConfiguredForUser, AuthOutcome::Unavailable},
        {"disabled by policy", HelloResult::DisabledByPolicy, AuthOutcome::Unavailable},
        {"device busy", HelloResult::DeviceBusy, AuthOutcome::Unavailable},
        {"error", HelloResult::Failed, AuthOutcome::Failed},
    };
    for (const Row &row : rows) {
        const check::Row named(row.name);
        CHECK_EQ(outcomeOf(row.result), row.expected);
    }
}

namespace {

void fill(SecretText &text, const wchar_t *value)
{
    text.allocate(std::wcslen(value) + 1);
    std::wcscpy(text.data(), value);
}

// One scripted answer of the prompt and of the check that follows it.
struct Answer {
    PromptStatus prompt;
    const wchar_t *password;
    DWORD check;
};

} // namespace

// Guards the prompt's rules: a wrong password asks again showing why, up to
// three times; cancel and unavailability end at once; an account that cannot
// sign in (locked, disabled) ends without asking again.
TEST_CASE(credentialPromptRules)
{
    struct Row {
        const char *name;
        std::vector<Answer> answers;
        AuthOutcome expected;
        std::vector<DWORD> expectedShownErrors; // one per prompt shown
        std::vector<std::wstring> expectedChecked;
    };
    const Row rows[] = {
        {"right the first time",
         {{PromptStatus::Entered, L"right", ERROR_SUCCESS}},
         AuthOutcome::Verified,
         {ERROR_SUCCESS},
         {L"right"}},
        {"wrong, then right",
         {{PromptStatus::Entered, L"wrong", ERROR_LOGON_FAILURE}, {PromptStatus::Entered, L"right", ERROR_SUCCESS}},
         AuthOutcome::Verified,
         {ERROR_SUCCESS, ERROR_LOGON_FAILURE},
         {L"wrong", L"right"}},
        {"wrong three times",
         {{PromptStatus::Entered, L"a", ERROR_LOGON_FAILURE},
          {PromptStatus::Entered, L"b", ERROR_LOGON_FAILURE},
          {PromptStatus::Entered, L"c", ERROR_LOGON_FAILURE},
          {PromptStatus::Entered, L"never asked", ERROR_SUCCESS}},
         AuthOutcome::Refused,
         {ERROR_SUCCESS, ERROR_LOGON_FAILURE, ERROR_LOGON_FAILURE},
         {L"a", L"b", L"c"}},
        {"canceled", {{PromptStatus::Canceled, L"", 0}}, AuthOutcome::Canceled, {ERROR_SUCCESS}, {}},
        {"canceled after a wrong password",
         {{PromptStatus::Entered, L"wrong", ERROR_LOGON_FAILURE}, {PromptStatus::Canceled, L"", 0}},
         AuthOutcome::Canceled,
         {ERROR_SUCCESS, ERROR_LOGON_FAILURE},
         {L"wrong"}},
        {"no prompt on this system",
         {{PromptStatus::Unavailable, L"", 0}},
         AuthOutcome::Unavailable,
         {ERROR_SUCCESS},
         {}},
        {"prompt failed", {{PromptStatus::Failed, L"", 0}}, AuthOutcome::Failed, {ERROR_SUCCESS}, {}},
        {"account locked out",
         {{PromptStatus::Entered, L"right", ERROR_ACCOUNT_LOCKED_OUT}, {PromptStatus::Entered, L"x", ERROR_SUCCESS}},
         AuthOutcome::Refused,
         {ERROR_SUCCESS},
         {L"right"}},
    };
    for (const Row &row : rows) {
        const check::Row named(row.name);
        std::vector<DWORD> shownErrors;
        std::vector<std::wstring> checked;
        std::size_t next = 0;
        CredentialPromptSteps steps;
        steps.ask = [&](DWORD previousError, EnteredCredential &entered) {
            shownErrors.push_back(previousError);
            const Answer &answer = row.answers.at(next);
            if (answer.prompt == PromptStatus::Entered) {
                fill(entered.userName, L"HOST\\someone");
                fill(entered.password, answer.password);
            }
            return answer.prompt;
        };
        steps.check = [&](const EnteredCredential &entered) {
            checked.emplace_back(entered.password.c_str());
            return row.answers.at(next++).check;
        };
        CHECK_EQ(runCredentialPrompt(steps), row.expected);
        CHECK(shownErrors == row.expectedShownErrors);
        CHECK(checked == row.expectedChecked);
    }
}

// Guards the user-name forms the prompt hands back and LogonUserW takes.
TEST_CASE(userNameSplitting)
{
    struct Row {
        const wchar_t *input;
        const wchar_t *domain;
        const wchar_t *user;
    };
    const Row rows[] = {
        {L"HOST\\someone", L"HOST", L"someone"},
        {L".\\someone", L".", L"someone"},
        {L"MicrosoftAccount\\someone@example.com", L"MicrosoftAccount", L"someone@example.com"},
        {L"someone@example.com", L"", L"someone@example.com"},
        {L"someone", L"", L"someone"},
        {L"A\\B\\c", L"A", L"B\\c"},
    };
    for (const Row &row : rows) {
        const check::Row named(check::show(std::wstring(row.input)));
        const SplitUserName split = splitUserName(row.input);
        CHECK_EQ(split.domain, std::wstring(row.domain));
        CHECK_EQ(split.user, std::wstring(row.user));
    }
}

// Guards the check that a correct password of another account is no proof:
// the process's own token is the current user, no token is nobody.
TEST_CASE(tokenComparison)
{
    HANDLE own = nullptr;
    CHECK(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &own));
    CHECK(tokenIsCurrentUser(own));
    HANDLE copy = nullptr;
    CHECK(DuplicateTokenEx(own, TOKEN_QUERY, nullptr, SecurityImpersonation, TokenImpersonation, &copy));
    CHECK(tokenIsCurrentUser(copy));
    CloseHandle(copy);
    CloseHandle(own);
    CHECK(!tokenIsCurrentUser(nullptr));
}

// Guards that a password buffer is zeroed, not just released.
TEST_CASE(secretTextIsWiped)
{
    SecretText secret;
    fill(secret, L"correct horse");
    CHECK_EQ(secret.length(), std::size_t(13));
    wchar_t *memory = secret.data();
    const std::size_t capacity = secret.capacity();
    secret.wipe();
    bool allZero = true;
    for (std::size_t i = 0; i < capacity; ++i)
        allZero = allZero && memory[i] == L'\0';
    CHECK(allZero);
    CHECK(secret.empty());
    CHECK_EQ(secret.capacity(), capacity);
}

// Guards the whole chain on a system with neither Hello nor the prompt
// (Wine): the answer is "unavailable", never "verified". On Windows this
// would open a real prompt, so it runs only under Wine.
TEST_CASE(withoutAnyPromptNothingIsVerified)
{
    if (!runningUnderWine()) {
        check::skip("would open the real credential prompt: runs only under Wine");
        return;
    }
    CHECK(!helloBuiltIn()); // the MinGW build has no WinRT headers
    CHECK_EQ(checkHelloAvailability(), HelloAvailability::NotBuiltIn);
    CHECK_EQ(authenticateUser(nullptr, L"Halvex", L"Unlock Halvex"), AuthOutcome::Unavailable);
}

CHECK_MAIN
