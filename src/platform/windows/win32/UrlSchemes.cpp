// SPDX-License-Identifier: MIT
#include "UrlSchemes.h"

#include "Registry.h"

namespace win32 {

namespace {

// The trailing backslash lets urlSchemeKey append the name directly, giving
// Software\Classes\halvex.
const wchar_t kClassesKey[] = L"Software\\Classes\\";

// The path is later put between quotes without escaping, so a quote inside it would end the quoted
// part early. The third character has to be a slash after a drive letter, which turns away
// "C:app.exe", a path relative to the drive's current directory.
bool isAbsoluteWithoutQuotes(const std::wstring &path)
{
    if (path.empty() || path.find(L'"') != std::wstring::npos)
        return false;
    // C:\... or \\server\share\...
    const bool drive = path.size() > 2 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
    const bool unc = path.size() > 2 && path[0] == L'\\' && path[1] == L'\\';
    return drive || unc;
}

} // namespace

std::vector<UrlScheme> linkSchemes()
{
    return {{L"halvex", L"Halvex configuration link"}, {L"halvex-login", L"Halvex sign-in link"}};
}

std::wstring urlSchemeKey(const std::wstring &scheme)
{
    return kClassesKey + scheme;
}

// The name becomes part of a registry path, so no backslash may pass: it would point the key at
// another level. "halvex-login" is accepted; "Halvex", "1link" and "a\b" are not.
bool isValidSchemeName(const std::wstring &scheme)
{
    if (scheme.empty() || scheme.size() > 64 || scheme[0] < L'a' || scheme[0] > L'z')
        return false;
    for (const wchar_t c : scheme) {
        const bool allowed = (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'+' || c == L'-'
                             || c == L'.';
        if (!allowed)
            return false;
    }
    return true;
}

std::wstring openCommandFor(const std::wstring &executable)
{
    // "--" ends the options: a link that smuggles a quote and an option of
    // its own ("halvex://x\" --screenshot C:\...") can only ever arrive as
    // positional text, never as an option.
    return L"\"" + executable + L"\" -- \"%1\"";
}

LSTATUS registerUrlScheme(const UrlScheme &scheme, const std::wstring &executable)
{
    // Both checks come before the first write, so invalid input leaves the registry as it was.
    if (!isValidSchemeName(scheme.name) || !isAbsoluteWithoutQuotes(executable))
        return ERROR_INVALID_PARAMETER;
    const std::wstring key = urlSchemeKey(scheme.name);
    // The command goes last: until it is written, nothing opens with a
    // half-written registration.
    LSTATUS error = writeString(HKEY_CURRENT_USER, key, L"", L"URL:" + scheme.description);
    // The presence of a value with this name is what tells Windows that the class is a URL scheme;
    // isRegisteredFor looks for it too.
    if (error == ERROR_SUCCESS)
        error = writeString(HKEY_CURRENT_USER, key, L"URL Protocol", L"");
    if (error == ERROR_SUCCESS)
        error = writeString(HKEY_CURRENT_USER, key + L"\\DefaultIcon", L"", L"\"" + executable + L"\",0");
    if (error == ERROR_SUCCESS)
        error = writeString(HKEY_CURRENT_USER, key + L"\\shell\\open\\command", L"", openCommandFor(executable));
    return error;
}

// A failure does not stop the loop: the remaining schemes are still registered, and the first
// error is the one returned, even when later ones succeed.
LSTATUS registerLinkSchemes(const std::wstring &executable)
{
    LSTATUS first = ERROR_SUCCESS;
    for (const UrlScheme &scheme : linkSchemes()) {
        const LSTATUS error = registerUrlScheme(scheme, executable);
        if (first == ERROR_SUCCESS)
            first = error;
    }
    return first;
}

std::optional<std::wstring> registeredOpenCommand(const std::wstring &scheme)
{
    if (!isValidSchemeName(scheme))
        return std::nullopt;
    const RegistryRead<std::wstring> read =
        readString(HKEY_CURRENT_USER, urlSchemeKey(scheme) + L"\\shell\\open\\command", L"");
    if (!read.found())
        return std::nullopt;
    return read.value;
}

bool isRegisteredFor(const std::wstring &scheme, const std::wstring &executable)
{
    const RegistryRead<std::wstring> marker = readString(HKEY_CURRENT_USER, urlSchemeKey(scheme), L"URL Protocol");
    const std::optional<std::wstring> command = registeredOpenCommand(scheme);
    // The command is compared as exact text, so an executable that has moved, or the same path in
    // other letter case, counts as not registered.
    return marker.found() && command && *command == openCommandFor(executable);
}

LSTATUS unregisterUrlScheme(const std::wstring &scheme)
{
    if (!isValidSchemeName(scheme))
        return ERROR_INVALID_PARAMETER;
    return deleteTree(HKEY_CURRENT_USER, urlSchemeKey(scheme));
}

// An empty result means the path could not be obtained; registerUrlScheme refuses it with
// ERROR_INVALID_PARAMETER.
std::wstring currentExecutablePath()
{
    // Long paths exceed MAX_PATH: grow until the whole name fits.
    std::wstring path(MAX_PATH, L'\0');
    while (path.size() <= 32768) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        // A name that does not fit is cut and the buffer size returned, so 260 from a buffer of
        // 260 means try a larger one. Only a smaller number shows that the name is whole.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
    return {};
}

} // namespace win32
