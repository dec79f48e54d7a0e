// SPDX-License-Identifier: MIT
// The machine identifier Windows keeps in the registry.
#pragma once

#include "Registry.h"

#include <optional>
#include <string>

namespace win32 {

// HKLM\SOFTWARE\Microsoft\SQMClient, always in the 64-bit view.
extern const wchar_t *const kMachineIdKey;
// Its REG_SZ value.
extern const wchar_t *const kMachineIdValue;

// The value as stored; none when it is missing, empty, of another type or
// unreadable (the caller then falls back to an identifier of its own).
std::optional<std::wstring> machineIdFrom(const RegistryRead<std::wstring> &read);

std::optional<std::wstring> readMachineId();

} // namespace win32
