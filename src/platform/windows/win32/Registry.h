// SPDX-License-Identifier: MIT
// Plain Win32 registry reads and writes, no Qt: the client's Windows pieces
// (theme, machine id, link schemes) read through these, and the MinGW build
// tests them under Wine against Wine's own registry.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace win32 {

// How a read ended; only Found carries a value.
enum class RegistryStatus {
    Found,
    Missing,   // the key or the value does not exist
    WrongType, // the value exists with another type
    Failed,    // any other error (access denied, ...), see error
};

template<typename T>
struct RegistryRead {
    RegistryStatus status = RegistryStatus::Missing;
    T value{};
    LSTATUS error = ERROR_SUCCESS;

    bool found() const { return status == RegistryStatus::Found; }
};

// view: 0 for the process's own view, KEY_WOW64_64KEY or KEY_WOW64_32KEY to
// pick one (a 32-bit process otherwise reads the redirected key).
RegistryRead<DWORD> readDword(HKEY root, const std::wstring &subkey, const std::wstring &name, REGSAM view = 0);
// A REG_SZ value (REG_EXPAND_SZ counts as the wrong type: nothing we read is
// meant to be expanded). An empty name reads the key's default value.
RegistryRead<std::wstring> readString(HKEY root, const std::wstring &subkey, const std::wstring &name, REGSAM view = 0);

// Creates the key when needed and writes the value; ERROR_SUCCESS or the error.
LSTATUS writeString(HKEY root, const std::wstring &subkey, const std::wstring &name, const std::wstring &value,
                    REGSAM view = 0);
LSTATUS writeDword(HKEY root, const std::wstring &subkey, const std::wstring &name, DWORD value, REGSAM view = 0);
// Removes one value; a value or key that is already gone is a success.
LSTATUS deleteValue(HKEY root, const std::wstring &subkey, const std::wstring &name, REGSAM view = 0);
// Removes a key with everything below it; a key that is already gone is a success.
LSTATUS deleteTree(HKEY root, const std::wstring &subkey, REGSAM view = 0);

// The system's text for a Win32 error code, for log lines.
std::wstring errorText(DWORD error);

} // namespace win32
