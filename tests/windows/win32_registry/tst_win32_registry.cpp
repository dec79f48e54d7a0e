// SPDX-License-Identifier: MIT
// The registry reads and writes of the Windows host against a real registry:
// Wine's, in the throw-away prefix of scripts/windows-core.sh. Each test
// writes the values it reads (the app-mode setting, the machine id, link
// scheme registrations) and reads them back through the code the client uses.
#include "MachineId.h"
#include "Registry.h"
#include "SystemTheme.h"
#include "UrlSchemes.h"

#include "../Win32Check.h"
#include "../WineHost.h"

#include <optional>
#include <string>

using namespace win32;

namespace {

// Writing machine-wide and per-user settings is for a throw-away prefix only.
bool mayWrite()
{
    if (runningUnderWine())
        return true;
    check::skip("writes the registry: runs only under Wine");
    return false;
}

const std::wstring kPersonalize = kPersonalizeKey;
const std::wstring kSqm = kMachineIdKey;

bool keyExists(HKEY root, const std::wstring &subkey, REGSAM view = 0)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

} // namespace

// ---- the app-mode setting ------------------------------------------------------

// Guards the mapping the theme watcher relies on, read from the real value
// the system keeps: 0 dark, 1 light, everything else unknown (never a guess).
TEST_CASE(appsBrightnessFollowsTheRegistry)
{
    if (!mayWrite())
        return;
    struct Row {
        const char *name;
        enum { Dword, Text, DeleteValue, DeleteKey } write;
        DWORD number;
        const wchar_t *text;
        AppsBrightness expected;
    };
    const Row rows[] = {
        {"dark apps", Row::Dword, 0, nullptr, AppsBrightness::Dark},
        {"light apps", Row::Dword, 1, nullptr, AppsBrightness::Light},
        {"unexpected number", Row::Dword, 2, nullptr, AppsBrightness::Unknown},
        {"all bits set", Row::Dword, 0xFFFFFFFF, nullptr, AppsBrightness::Unknown},
        {"value stored as text", Row::Text, 0, L"1", AppsBrightness::Unknown},
        {"value missing", Row::DeleteValue, 0, nullptr, AppsBrightness::Unknown},
        {"key missing", Row::DeleteKey, 0, nullptr, AppsBrightness::Unknown},
    };
    for (const Row &row : rows) {
        const check::Row named(row.name);
        LSTATUS written = ERROR_SUCCESS;
        switch (row.write) {
        case Row::Dword:
            written = writeDword(HKEY_CURRENT_USER, kPersonalize, kAppsUseLightThemeValue, row.number);
            break;
        case Row::Text:
            written = writeString(HKEY_CURRENT_USER, kPersonalize, kAppsUseLightThemeValue, row.text);
            break;
        case Row::DeleteValue:
            written = writeDword(HKEY_CURRENT_USER, kPersonalize, L"SystemUsesLightTheme", 1);
            if (written == ERROR_SUCCESS)
                written = deleteValue(HKEY_CURRENT_USER, kPersonalize, kAppsUseLightThemeValue);
            break;
        case Row::DeleteKey:
            written = deleteTree(HKEY_CURRENT_USER, kPersonalize);
            CHECK(!keyExists(HKEY_CURRENT_USER, kPersonalize));
            break;
        }
        CHECK_EQ(written, ERROR_SUCCESS);
        CHECK_EQ(readAppsBrightness(), row.expected);
    }
}

// Guards against a reader that keeps what it read first: the watcher reads
// again every few seconds and must see the user switch.
TEST_CASE(aSwitchIsSeenOnTheNextRead)
{
    if (!mayWrite())
        return;
    CHECK_EQ(writeDword(HKEY_CURRENT_USER, kPersonalize, kAppsUseLightThemeValue, 0), ERROR_SUCCESS);
    CHECK_EQ(readAppsBrightness(), AppsBrightness::Dark);
    CHECK_EQ(writeDword(HKEY_CURRENT_USER, kPersonalize, kAppsUseLightThemeValue, 1), ERROR_SUCCESS);
    CHECK_EQ(readAppsBrightness(), AppsBrightness::Light);
    CHECK_EQ(writeDword(HKEY_CURRENT_USER, kPersonalize, kAppsUseLightThemeValue, 0), ERROR_SUCCESS);
    CHECK_EQ(readAppsBrightness(), AppsBrightness::Dark);
}

// ---- the machine id ------------------------------------------------------------------

// Guards the identity sent with every sign-in: the value exactly as stored
// when it is there, none (so the caller falls back) in every other case.
TEST_CASE(machineIdIsReadAsStored)
{
    if (!mayWrite())
        return;
    struct Row {
        const char *name;
        enum { Text, Dword, Delete } write;
        std::wstring text;
        std::optional<std::wstring> expected;
    };
    const std::wstring guid = L"{5A0F3C1E-9B2D-4E7F-8A61-0C3B2D4E5F60}";
    const std::wstring cyrillic = L"\x043C\x0430\x0448\x0438\x043D\x0430-7"; // "машина-7"
    const Row rows[] = {
        {"guid present", Row::Text, guid, guid},
        {"kept unchanged, not normalised", Row::Text, L"  abc-DEF  ", std::wstring(L"  abc-DEF  ")},
        {"non-ASCII text", Row::Text, cyrillic, cyrillic},
        {"longer than MAX_PATH", Row::Text, std::wstring(700, L'7'), std::wstring(700, L'7')},
        {"empty text", Row::Text, L"", std::nullopt},
        {"stored as a number", Row::Dword, L"", std::nullopt},
        {"value absent", Row::Delete, L"", std::nullopt},
    };
    for (const Row &row : rows) {
        const check::Row named(row.name);
        LSTATUS written = ERROR_SUCCESS;
        if (row.write == Row::Text)
            written = writeString(HKEY_LOCAL_MACHINE, kSqm, kMachineIdValue, row.text, KEY_WOW64_64KEY);
        else if (row.write == Row::Dword)
            written = writeDword(HKEY_LOCAL_MACHINE, kSqm, kMachineIdValue, 42, KEY_WOW64_64KEY);
        else
            written = deleteValue(HKEY_LOCAL_MACHINE, kSqm, kMachineIdValue, KEY_WOW64_64KEY);
        CHECK_EQ(written, ERROR_SUCCESS);
        const std::optional<std::wstring> read = readMachineId();
        CHECK_EQ(read.has_value(), row.expected.has_value());
        if (read && row.expected)
            CHECK_EQ(*read, *row.expected);
    }
}

// Guards the view: the machine id lives in the 64-bit registry; a value that
// only the 32-bit view holds (Wow6432Node) is some other program's and is
// never taken. (This build is 64-bit, where the default view is the 64-bit
// one too; the explicit view is what keeps a 32-bit build right.)
TEST_CASE(machineIdIgnoresThe32BitViewCopy)
{
    if (!mayWrite())
        return;
    CHECK_EQ(deleteValue(HKEY_LOCAL_MACHINE, kSqm, kMachineIdValue, KEY_WOW64_64KEY), ERROR_SUCCESS);
    CHECK_EQ(writeString(HKEY_LOCAL_MACHINE, kSqm, kMachineIdValue, L"{thirty-two-bit-view}", KEY_WOW64_32KEY),
             ERROR_SUCCESS);
    const RegistryRead<std::wstring> narrow = readString(HKEY_LOCAL_MACHINE, kSqm, kMachineIdValue, KEY_WOW64_32KEY);
    CHECK(narrow.found()); // the value really is there, in the other view
    CHECK(!readMachineId().has_value());

    CHECK_EQ(writeString(HKEY_LOCAL_MACHINE, kSqm, kMachineIdValue, L"{sixty-four}", KEY_WOW64_64KEY), ERROR_SUCCESS);
    CHECK_EQ(readMachineId().value_or(L"<none>"), std::wstring(L"{sixty-four}"));
    CHECK_EQ(deleteValue(HKEY_LOCAL_MACHINE, kSqm, kMachineIdValue, KEY_WOW64_32KEY), ERROR_SUCCESS);
}

// ---- the reader itself -----------------------------------------------------------------

// Guards the statuses the callers tell apart (a missing value is not an
// error worth a log line; a wrong type is not a value).
TEST_CASE(readStatusesAreTold)
{
    if (!mayWrite())
        return;
    const std::wstring key = L"Software\\HalvexTests\\Reader";
    CHECK_EQ(deleteTree(HKEY_CURRENT_USER, L"Software\\HalvexTests"), ERROR_SUCCESS);
    CHECK_EQ(readString(HKEY_CURRENT_USER, key, L"Text").status, RegistryStatus::Missing);
    CHECK_EQ(readDword(HKEY_CURRENT_USER, key, L"Number").status, RegistryStatus::Missing);

    CHECK_EQ(writeString(HKEY_CURRENT_USER, key, L"Text", L"hello"), ERROR_SUCCESS);
    CHECK_EQ(writeDword(HKEY_CURRENT_USER, key, L"Number", 7), ERROR_SUCCESS);
    CHECK_EQ(readString(HKEY_CURRENT_USER, key, L"Missing").status, RegistryStatus::Missing);
    CHECK_EQ(readString(HKEY_CURRENT_USER, key, L"Number").status, RegistryStatus::WrongType);
    CHECK_EQ(readDword(HKEY_CURRENT_USER, key, L"Text").status, RegistryStatus::WrongType);

    const RegistryRead<std::wstring> text = readString(HKEY_CURRENT_USER, key, L"Text");
    CHECK_EQ(text.status, RegistryStatus::Found);
    CHECK_EQ(text.value, std::wstring(L"hello"));
    const RegistryRead<DWORD> number = readDword(HKEY_CURRENT_USER, key, L"Number");
    CHECK_EQ(number.status, RegistryStatus::Found);
    CHECK_EQ(number.value, DWORD(7));

    // An expandable string is not taken for a plain one.
    HKEY open = nullptr;
    CHECK_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &open), ERROR_SUCCESS);
    const wchar_t expandable[] = L"%SystemRoot%\\x";
    CHECK_EQ(RegSetValueExW(open, L"Expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE *>(expandable),
                            sizeof expandable),
             ERROR_SUCCESS);
    RegCloseKey(open);
    CHECK_EQ(readString(HKEY_CURRENT_USER, key, L"Expand").status, RegistryStatus::WrongType);

    CHECK_EQ(deleteTree(HKEY_CURRENT_USER, L"Software\\HalvexTests"), ERROR_SUCCESS);
    CHECK(!keyExists(HKEY_CURRENT_USER, L"Software\\HalvexTests"));
    CHECK_EQ(deleteTree(HKEY_CURRENT_USER, L"Software\\HalvexTests"), ERROR_SUCCESS); // gone already: fine
}

// ---- link schemes -----------------------------------------------------------------------

// Guards the registration Windows reads to open a link: every value where
// Windows looks for it, pointing at this very executable with the link as
// one quoted argument after "--", so that no link can pass an option.
TEST_CASE(linkSchemesPointAtTheRunningExecutable)
{
    if (!mayWrite())
        return;
    const std::wstring executable = currentExecutablePath();
    CHECK(executable.size() > 4);
    CHECK(executable.find(L"tst_win32_registry.exe") != std::wstring::npos);

    for (const UrlScheme &scheme : linkSchemes())
        CHECK_EQ(unregisterUrlScheme(scheme.name), ERROR_SUCCESS);
    CHECK_EQ(registerLinkSchemes(executable), ERROR_SUCCESS);

    const std::wstring names[] = {L"halvex", L"halvex-login"};
    for (const std::wstring &name : names) {
        const check::Row named(check::show(name));
        const std::wstring key = L"Software\\Classes\\" + name;
        const RegistryRead<std::wstring> title = readString(HKEY_CURRENT_USER, key, L"");
        CHECK(title.found());
        CHECK_EQ(title.value.rfind(L"URL:", 0), std::size_t(0));
        const RegistryRead<std::wstring> marker = readString(HKEY_CURRENT_USER, key, L"URL Protocol");
        CHECK(marker.found());
        CHECK_EQ(marker.value, std::wstring());
        CHECK_EQ(readString(HKEY_CURRENT_USER, key + L"\\DefaultIcon", L"").value, L"\"" + executable + L"\",0");
        const RegistryRead<std::wstring> command = readString(HKEY_CURRENT_USER, key + L"\\shell\\open\\command", L"");
        CHECK_EQ(command.value, L"\"" + executable + L"\" -- \"%1\"");
        CHECK(isRegisteredFor(name, executable));
    }
}

// Guards against a registration left pointing at an older copy: the next
// start of another copy takes the schemes over.
TEST_CASE(registrationFollowsTheExecutable)
{
    if (!mayWrite())
        return;
    const std::wstring oldCopy = L"C:\\Program Files\\Halvex 0.1\\halvex.exe";
    const std::wstring newCopy = L"C:\\Users\\someone\\AppData\\Local\\Programs\\Halvex\\halvex.exe";
    CHECK_EQ(registerLinkSchemes(oldCopy), ERROR_SUCCESS);
    CHECK(isRegisteredFor(L"halvex", oldCopy));
    CHECK_EQ(registerLinkSchemes(newCopy), ERROR_SUCCESS);
    CHECK(isRegisteredFor(L"halvex", newCopy));
    CHECK(isRegisteredFor(L"halvex-login", newCopy));
    CHECK(!isRegisteredFor(L"halvex", oldCopy));
    CHECK_EQ(registeredOpenCommand(L"halvex").value_or(L"<none>"), L"\"" + newCopy + L"\" -- \"%1\"");
}

// Guards against writing anywhere but a scheme's own key (a name with a
// backslash would reach into another key) and against a command line that a
// quote in the path would split.
TEST_CASE(badSchemesAndPathsAreNeverWritten)
{
    if (!mayWrite())
        return;
    struct Row {
        const char *name;
        std::wstring scheme;
        std::wstring executable;
    };
    const std::wstring good = L"C:\\Halvex\\halvex.exe";
    // Registry names ignore case: with the real schemes registered, "Halvex"
    // would find their key. Start from none.
    for (const UrlScheme &scheme : linkSchemes())
        CHECK_EQ(unregisterUrlScheme(scheme.name), ERROR_SUCCESS);
    const Row rows[] = {
        {"upper-case scheme", L"Halvex", good},
        {"digit first", L"1halvex", good},
        {"space in scheme", L"hal vex", good},
        {"backslash in scheme", L"halvex\\shell", good},
        {"colon in scheme", L"halvex:", good},
        {"empty scheme", L"", good},
        {"relative path", L"halvex-test", L"halvex.exe"},
        {"quote in path", L"halvex-test", L"C:\\Hal\"vex\\halvex.exe"},
        {"empty path", L"halvex-test", L""},
    };
    for (const Row &row : rows) {
        const check::Row named(row.name);
        CHECK_EQ(registerUrlScheme({row.scheme, L"test"}, row.executable), LSTATUS(ERROR_INVALID_PARAMETER));
        if (!row.scheme.empty())
            CHECK(!keyExists(HKEY_CURRENT_USER, L"Software\\Classes\\" + row.scheme));
    }
    CHECK(!keyExists(HKEY_CURRENT_USER, L"Software\\Classes\\halvex-test"));
    CHECK_EQ(registerUrlScheme({L"halvex-test", L"test"}, L"\\\\server\\share\\halvex.exe"), ERROR_SUCCESS);
    CHECK_EQ(unregisterUrlScheme(L"halvex-test"), ERROR_SUCCESS);
}

// Guards the scheme name rule itself, on both sides of each boundary.
TEST_CASE(schemeNameRule)
{
    struct Row {
        const wchar_t *scheme;
        bool valid;
    };
    const Row rows[] = {
        {L"halvex", true},   {L"halvex-login", true}, {L"a", true},        {L"a+b.c-d9", true},
        {L"", false},        {L"-halvex", false},     {L"9x", false},      {L"HALVEX", false},
        {L"hal_vex", false}, {L"hal/vex", false},     {L"h\x00e9", false},
    };
    for (const Row &row : rows) {
        const check::Row named(check::show(std::wstring(row.scheme)));
        CHECK_EQ(isValidSchemeName(row.scheme), row.valid);
    }
    CHECK(isValidSchemeName(std::wstring(64, L'a')));
    CHECK(!isValidSchemeName(std::wstring(65, L'a')));
}

// Guards that removal takes the whole registration, values and subkeys.
TEST_CASE(unregisterRemovesTheWholeKey)
{
    if (!mayWrite())
        return;
    CHECK_EQ(registerLinkSchemes(L"C:\\Halvex\\halvex.exe"), ERROR_SUCCESS);
    CHECK_EQ(unregisterUrlScheme(L"halvex"), ERROR_SUCCESS);
    CHECK(!keyExists(HKEY_CURRENT_USER, L"Software\\Classes\\halvex"));
    CHECK(!registeredOpenCommand(L"halvex").has_value());
    CHECK(!isRegisteredFor(L"halvex", L"C:\\Halvex\\halvex.exe"));
    CHECK(isRegisteredFor(L"halvex-login", L"C:\\Halvex\\halvex.exe")); // the other one stays
    CHECK_EQ(unregisterUrlScheme(L"halvex"), ERROR_SUCCESS);
    CHECK_EQ(unregisterUrlScheme(L"halvex-login"), ERROR_SUCCESS);
}

CHECK_MAIN
