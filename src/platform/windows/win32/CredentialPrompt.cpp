// SPDX-License-Identifier: MIT
#include "CredentialPrompt.h"

#include <wincred.h>

// wincred.h of the Windows SDK has it; MinGW's lacks the CRED_PACK_ flags.
#ifndef CRED_PACK_PROTECTED_CREDENTIALS
#define CRED_PACK_PROTECTED_CREDENTIALS 0x1
#endif

#include <memory>
#include <utility>
#include <vector>

namespace win32 {

namespace {

// The prompt's output buffer: wiped, then handed back to COM's allocator.
struct PackedBuffer {
    // Stays null unless the prompt hands back a buffer, so the destructor has nothing to do after
    // a cancelled prompt.
    void *data = nullptr;
    ULONG size = 0;
    ~PackedBuffer()
    {
        if (data) {
            // The wipe must come before the free and needs the size the prompt reported;
            // SecureZeroMemory is not optimised away as a plain memset before a free may be.
            SecureZeroMemory(data, size);
            CoTaskMemFree(data);
        }
    }
};

PromptStatus unpack(const PackedBuffer &packed, EnteredCredential &entered)
{
    DWORD userLength = 0;
    DWORD domainLength = 0;
    DWORD passwordLength = 0;
    // The first call only measures; CRED_PACK_PROTECTED_CREDENTIALS decrypts
    // a protected password on the way.
    if (CredUnPackAuthenticationBufferW(CRED_PACK_PROTECTED_CREDENTIALS, packed.data, packed.size, nullptr, &userLength,
                                        nullptr, &domainLength, nullptr, &passwordLength)
        || GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        // A smart card or a PIN tile packs no password to check here.
        return PromptStatus::Failed;
    }
    // Each buffer is asked for one element more than the capacity given to the second call, which
    // leaves room for a terminator.
    entered.userName.allocate(userLength + 1);
    entered.domain.allocate(domainLength + 1);
    entered.password.allocate(passwordLength + 1);
    if (!CredUnPackAuthenticationBufferW(CRED_PACK_PROTECTED_CREDENTIALS, packed.data, packed.size,
                                         entered.userName.data(), &userLength, entered.domain.data(), &domainLength,
                                         entered.password.data(), &passwordLength)
        || entered.userName.empty()) {
        // An empty user name counts as a failure too, since there would be no account to check.
        return PromptStatus::Failed;
    }
    return PromptStatus::Entered;
}

PromptStatus askSystem(HWND owner, const std::wstring &caption, const std::wstring &message, DWORD previousError,
                       EnteredCredential &entered)
{
    CREDUI_INFOW info{};
    // The system reads cbSize to learn the layout of the structure, so it must be set before the
    // call.
    info.cbSize = sizeof info;
    info.hwndParent = owner;
    info.pszMessageText = message.c_str();
    info.pszCaptionText = caption.c_str();
    ULONG package = 0;
    PackedBuffer packed;
    BOOL save = FALSE;
    // Only the current user's tile: this asks who is at the machine, not
    // which account to use.
    const DWORD result = CredUIPromptForWindowsCredentialsW(&info, previousError, &package, nullptr, 0, &packed.data,
                                                            &packed.size, &save, CREDUIWIN_ENUMERATE_CURRENT_USER);
    switch (result) {
    case ERROR_SUCCESS:
        // The entered values are filled before packed goes out of scope and its destructor wipes
        // the buffer.
        return unpack(packed, entered);
    case ERROR_CANCELLED:
        return PromptStatus::Canceled;
    case ERROR_CALL_NOT_IMPLEMENTED:
    case ERROR_NOT_SUPPORTED:
        return PromptStatus::Unavailable;
    default:
        return PromptStatus::Failed;
    }
}

// Returns a Win32 error code, not a bool, because runCredentialPrompt() asks again only for
// ERROR_LOGON_FAILURE.
DWORD checkSystem(const EnteredCredential &entered)
{
    const std::wstring domain(entered.domain.c_str());
    // A domain inside the user name wins; the separately unpacked one is used only when the name
    // has none.
    SplitUserName name = splitUserName(entered.userName.c_str());
    if (!domain.empty() && name.domain.empty())
        name.domain = domain;
    HANDLE token = nullptr;
    // An empty domain is passed as null, the form LogonUserW expects with a user@domain name.
    if (!LogonUserW(name.user.c_str(), name.domain.empty() ? nullptr : name.domain.c_str(), entered.password.c_str(),
                    LOGON32_LOGON_INTERACTIVE, LOGON32_PROVIDER_DEFAULT, &token)) {
        return GetLastError();
    }
    const bool same = tokenIsCurrentUser(token);
    CloseHandle(token);
    // Another account's password proves nothing about this user.
    return same ? ERROR_SUCCESS : ERROR_LOGON_FAILURE;
}

// The TokenUser record of a token, or nothing.
std::vector<BYTE> tokenUser(HANDLE token)
{
    // The call without a buffer is meant to fail and only reports the size needed; a size still 0
    // means the token could not be queried.
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return {};
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return {};
    return buffer;
}

} // namespace

// Only a wrong password leads to another round. With attempts = 3, three wrong passwords end in
// Refused; with 0 or less nobody is asked and the result is Refused as well.
AuthOutcome runCredentialPrompt(const CredentialPromptSteps &steps, int attempts)
{
    // The first prompt opens without an error; later ones receive the code of the failed check, so
    // the dialog can tell the user why it is back.
    DWORD previousError = ERROR_SUCCESS;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Created anew in each round, so nothing typed earlier carries over.
        EnteredCredential entered;
        switch (steps.ask(previousError, entered)) {
        case PromptStatus::Entered:
            break;
        case PromptStatus::Canceled:
            return AuthOutcome::Canceled;
        case PromptStatus::Unavailable:
            return AuthOutcome::Unavailable;
        case PromptStatus::Failed:
            return AuthOutcome::Failed;
        }
        const DWORD checked = steps.check(entered);
        // Wiped before the result is looked at, so every way out below has it done.
        entered.password.wipe();
        if (checked == ERROR_SUCCESS)
            return AuthOutcome::Verified;
        if (checked != ERROR_LOGON_FAILURE)
            return AuthOutcome::Refused; // locked out, disabled, expired, ...
        previousError = checked;
    }
    return AuthOutcome::Refused;
}

// The closure owns both texts, so the steps can be used after the caller's strings are gone.
CredentialPromptSteps systemCredentialPromptSteps(HWND owner, std::wstring caption, std::wstring message)
{
    CredentialPromptSteps steps;
    steps.ask = [owner, caption = std::move(caption), message = std::move(message)](DWORD previousError,
                                                                                    EnteredCredential &entered) {
        return askSystem(owner, caption, message, previousError, entered);
    };
    steps.check = checkSystem;
    return steps;
}

// Splits at the first backslash: PC\ann gives "PC" and "ann", while ann gives an empty domain. A
// name in user@domain form stays whole.
SplitUserName splitUserName(const std::wstring &userName)
{
    const std::size_t slash = userName.find(L'\\');
    if (slash == std::wstring::npos)
        return {std::wstring(), userName};
    return {userName.substr(0, slash), userName.substr(slash + 1)};
}

// Compares security identifiers, not names. Whenever either identity cannot be read the answer is
// false, so an unproven match counts as another user.
bool tokenIsCurrentUser(HANDLE token)
{
    if (!token)
        return false;
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own))
        return false;
    const std::vector<BYTE> ours = tokenUser(own);
    CloseHandle(own);
    const std::vector<BYTE> theirs = tokenUser(token);
    if (ours.empty() || theirs.empty())
        return false;
    // The Sid pointers lead into the same vectors, which must therefore live until EqualSid has
    // returned.
    const auto *a = reinterpret_cast<const TOKEN_USER *>(ours.data());
    const auto *b = reinterpret_cast<const TOKEN_USER *>(theirs.data());
    return EqualSid(a->User.Sid, b->User.Sid) != FALSE;
}

} // namespace win32
