// SPDX-License-Identifier: MIT
// Dark or light caption colours through the desktop window manager.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <functional>

namespace win32 {

// DWMWA_USE_IMMERSIVE_DARK_MODE: 20 since Windows 10 20H1 (and on Windows 11),
// 19 on the builds before it.
inline constexpr DWORD kImmersiveDarkModeAttribute = 20;
inline constexpr DWORD kImmersiveDarkModeAttributeBefore20H1 = 19;

using SetWindowAttribute = std::function<HRESULT(HWND window, DWORD attribute, const void *value, DWORD size)>;

// Sets the attribute to a BOOL, falling back to the older number when the
// system refuses the current one. True when one of them was taken.
bool applyDarkTitleBar(HWND window, bool dark, const SetWindowAttribute &setAttribute);

// The same with DwmSetWindowAttribute. The caption is redrawn by the
// system at its next paint of the frame.
bool setDarkTitleBar(HWND window, bool dark);

} // namespace win32
