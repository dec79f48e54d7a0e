// SPDX-License-Identifier: MIT
#include "Registry.h"

#include <vector>

namespace win32 {

namespace {

// RegGetValueW reports ERROR_UNSUPPORTED_TYPE when a value does not pass its type filter. A value
// whose type changes after typeOf has looked at it therefore still ends as WrongType, not as
// Failed.
RegistryStatus statusOf(LSTATUS error)
{
    switch (error) {
    case ERROR_SUCCESS:
        return RegistryStatus::Found;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return RegistryStatus::Missing;
    case ERROR_UNSUPPORTED_TYPE:
        return RegistryStatus::WrongType;
    default:
        return RegistryStatus::Failed;
    }
}

// An open key, closed with its owner.
class OpenKey {
public:
    OpenKey(HKEY root, const std::wstring &subkey, REGSAM access)
    {
        // The member initializers below have already run here, so a failed open leaves key null
        // and the destructor has nothing to close.
        error = RegOpenKeyExW(root, subkey.c_str(), 0, access, &key);
    }
    ~OpenKey()
    {
        if (key)
            RegCloseKey(key);
    }
    // A copy would close the same handle a second time.
    OpenKey(const OpenKey &) = delete;
    OpenKey &operator=(const OpenKey &) = delete;

    HKEY key = nullptr;
    LSTATUS error = ERROR_SUCCESS;
};

// The type a value has, or the error that kept us from knowing it.
LSTATUS typeOf(HKEY key, const std::wstring &name, DWORD *type)
{
    // With null data and size pointers the call reports the type alone and copies nothing.
    return RegQueryValueExW(key, name.c_str(), nullptr, type, nullptr, nullptr);
}

} // namespace

// Each step runs only while read.error is ERROR_SUCCESS, so the first failure is the one statusOf
// translates. For a key that does not exist, the open gives ERROR_FILE_NOT_FOUND, both queries are
// skipped, and the result is Missing with value 0.
RegistryRead<DWORD> readDword(HKEY root, const std::wstring &subkey, const std::wstring &name, REGSAM view)
{
    RegistryRead<DWORD> read;
    const OpenKey open(root, subkey, KEY_QUERY_VALUE | view);
    read.error = open.error;
    DWORD type = REG_NONE;
    if (read.error == ERROR_SUCCESS)
        read.error = typeOf(open.key, name, &type);
    // On this path error stays ERROR_SUCCESS, because the query itself worked. Callers have to
    // look at status, or found(), to learn that there is no value.
    if (read.error == ERROR_SUCCESS && type != REG_DWORD) {
        read.status = RegistryStatus::WrongType;
        return read;
    }
    if (read.error == ERROR_SUCCESS) {
        DWORD size = sizeof read.value;
        read.error = RegGetValueW(open.key, nullptr, name.c_str(), RRF_RT_REG_DWORD, nullptr, &read.value, &size);
    }
    read.status = statusOf(read.error);
    // Clears whatever an unsuccessful read left behind, to keep the rule that only Found carries a
    // value.
    if (!read.found())
        read.value = 0;
    return read;
}

RegistryRead<std::wstring> readString(HKEY root, const std::wstring &subkey, const std::wstring &name, REGSAM view)
{
    RegistryRead<std::wstring> read;
    const OpenKey open(root, subkey, KEY_QUERY_VALUE | view);
    read.error = open.error;
    DWORD type = REG_NONE;
    if (read.error == ERROR_SUCCESS)
        read.error = typeOf(open.key, name, &type);
    if (read.error == ERROR_SUCCESS && type != REG_SZ) {
        read.status = RegistryStatus::WrongType;
        return read;
    }
    // The value may change between the size query and the read: try again
    // with the new size, a few times.
    for (int attempt = 0; read.error == ERROR_SUCCESS && attempt < 4; ++attempt) {
        DWORD size = 0;
        read.error = RegGetValueW(open.key, nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size);
        if (read.error != ERROR_SUCCESS)
            break;
        // Sizes are in bytes, the buffer in characters. A reported size of 10 gives 10 / 2 + 1 = 6
        // characters, and the next call is told 12 bytes; the extra character also covers an odd
        // byte count that the division rounds down.
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
        size = DWORD(buffer.size() * sizeof(wchar_t));
        read.error = RegGetValueW(open.key, nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, buffer.data(), &size);
        if (read.error == ERROR_MORE_DATA)
            continue;
        if (read.error == ERROR_SUCCESS) {
            // RegGetValueW terminates the text; size counts that terminator.
            std::size_t length = size / sizeof(wchar_t);
            // Stored text can carry terminators of its own, so all trailing ones are dropped, not
            // just one. With size 10 for "dark", length starts at 5 and ends at 4.
            while (length > 0 && buffer[length - 1] == L'\0')
                --length;
            read.value.assign(buffer.data(), length);
        }
        break;
    }
    read.status = statusOf(read.error);
    if (!read.found())
        read.value.clear();
    return read;
}

LSTATUS writeString(HKEY root, const std::wstring &subkey, const std::wstring &name, const std::wstring &value,
                    REGSAM view)
{
    HKEY key = nullptr;
    // Opens the key if it exists and otherwise creates it along with any missing parents, so
    // callers can pass a deep path such as shell\open\command in one go.
    LSTATUS error = RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key, nullptr);
    if (error != ERROR_SUCCESS)
        return error;
    // REG_SZ data is measured in bytes and includes the terminator: "dark" is written as (4 + 1) *
    // 2 = 10 bytes.
    error = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                           DWORD((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return error;
}

LSTATUS writeDword(HKEY root, const std::wstring &subkey, const std::wstring &name, DWORD value, REGSAM view)
{
    HKEY key = nullptr;
    LSTATUS error = RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key, nullptr);
    if (error != ERROR_SUCCESS)
        return error;
    error = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
    RegCloseKey(key);
    return error;
}

LSTATUS deleteValue(HKEY root, const std::wstring &subkey, const std::wstring &name, REGSAM view)
{
    HKEY key = nullptr;
    // Opened, not created, so that deleting from an absent key does not bring that key into being.
    LSTATUS error = RegOpenKeyExW(root, subkey.c_str(), 0, KEY_SET_VALUE | view, &key);
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return ERROR_SUCCESS;
    if (error != ERROR_SUCCESS)
        return error;
    error = RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
}

// subkey must name a key below root: with an empty one the open yields root itself, and
// RegDeleteTreeW would then empty it.
LSTATUS deleteTree(HKEY root, const std::wstring &subkey, REGSAM view)
{
    HKEY key = nullptr;
    LSTATUS error = RegOpenKeyExW(root, subkey.c_str(), 0,
                                  DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE | view, &key);
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return ERROR_SUCCESS;
    if (error != ERROR_SUCCESS)
        return error;
    error = RegDeleteTreeW(key, nullptr);
    // Closed before the key is deleted by name, since Windows keeps a deleted key around until its
    // last handle is closed.
    RegCloseKey(key);
    if (error != ERROR_SUCCESS)
        return error;
    // RegDeleteTreeW empties the key; the key itself goes with its parent's call.
    error = RegDeleteKeyExW(root, subkey.c_str(), view, 0);
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
}

std::wstring errorText(DWORD error)
{
    wchar_t *text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores a pointer to its own buffer in text,
    // hence the cast and the LocalFree. IGNORE_INSERTS leaves markers such as %1 alone, as no
    // arguments are passed for them.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring result = length > 0 && text ? std::wstring(text, length) : std::wstring();
    if (text)
        LocalFree(text);
    // System messages usually end in a full stop and a line break, which would split a log line:
    // "Access is denied.\r\n" becomes "Access is denied".
    while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r' || result.back() == L'.'))
        result.pop_back();
    // A code the system has no text for still gives something to log, such as "error 123456".
    if (result.empty())
        result = L"error " + std::to_wstring(error);
    return result;
}

} // namespace win32
