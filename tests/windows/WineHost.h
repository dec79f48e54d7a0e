// SPDX-License-Identifier: MIT
// Whether the tests run under Wine. Tests that write machine or user settings
// (the theme, the machine id, link schemes) or that would open a prompt run
// only there, in the throw-away prefix of scripts/windows-core.sh, never on
// a developer's own Windows.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

inline bool runningUnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
