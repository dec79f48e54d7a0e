// SPDX-License-Identifier: MIT
#include "MachineId.h"

namespace win32 {

const wchar_t *const kMachineIdKey = L"SOFTWARE\\Microsoft\\SQMClient";
const wchar_t *const kMachineIdValue = L"MachineId";

std::optional<std::wstring> machineIdFrom(const RegistryRead<std::wstring> &read)
{
    if (!read.found() || read.value.empty())
        return std::nullopt;
    return read.value;
}

std::optional<std::wstring> readMachineId()
{
    // The 64-bit view: a 32-bit build would otherwise read the redirected key.
    return machineIdFrom(readString(HKEY_LOCAL_MACHINE, kMachineIdKey, kMachineIdValue, KEY_WOW64_64KEY));
}

} // namespace win32
