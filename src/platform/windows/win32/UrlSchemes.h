// SPDX-License-Identifier: MIT
// Link schemes registered for the current user, under
// HKCU\Software\Classes\<scheme>, so that a "halvex://" or "halvex-login://"
// link opened anywhere starts this executable with the link as its argument:
//
//   <scheme>                      (default) "URL:<description>", "URL Protocol" ""
//   <scheme>\DefaultIcon          (default) "\"<exe>\",0"
//   <scheme>\shell\open\command   (default) "\"<exe>\" -- \"%1\""
//
// Nothing here needs administrator rights.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace win32 {

struct UrlScheme {
    std::wstring name;        // "halvex"
    std::wstring description; // shown by Windows where it names the handler
};

// The two schemes of the client: configuration links and QR sign-in links.
std::vector<UrlScheme> linkSchemes();

// HKCU\Software\Classes\<scheme>
std::wstring urlSchemeKey(const std::wstring &scheme);

// A scheme name as links spell it: a lower-case letter, then lower-case
// letters, digits, "+", "-" or ".". Anything else is never written.
bool isValidSchemeName(const std::wstring &scheme);

// "\"<executable>\" -- \"%1\"": Windows puts the link in place of %1; "--"
// keeps whatever the link holds from being read as an option.
std::wstring openCommandFor(const std::wstring &executable);

// Writes (or rewrites) one scheme for the executable, an absolute path
// without quotes. ERROR_INVALID_PARAMETER for a bad scheme or path.
LSTATUS registerUrlScheme(const UrlScheme &scheme, const std::wstring &executable);
// Both link schemes; the first error, or ERROR_SUCCESS.
LSTATUS registerLinkSchemes(const std::wstring &executable);

// The command a scheme opens with for the current user; none when the
// scheme is not registered there.
std::optional<std::wstring> registeredOpenCommand(const std::wstring &scheme);
// Whether the current user's registration of the scheme opens executable.
bool isRegisteredFor(const std::wstring &scheme, const std::wstring &executable);

// Removes the current user's registration of the scheme.
LSTATUS unregisterUrlScheme(const std::wstring &scheme);

// The full path of the running executable; empty if it cannot be read.
std::wstring currentExecutablePath();

} // namespace win32
