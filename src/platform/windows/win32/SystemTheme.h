// SPDX-License-Identifier: MIT
// The Windows app-mode setting (light or dark apps), read straight from the
// registry: a read takes microseconds, so the theme watcher may call it on
// the UI thread; no process is started and nothing waits.
#pragma once

#include "Registry.h"

namespace win32 {

enum class AppsBrightness { Unknown, Light, Dark };

// HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize
extern const wchar_t *const kPersonalizeKey;
// Its DWORD value: 1 light apps, 0 dark apps.
extern const wchar_t *const kAppsUseLightThemeValue;

// 0 dark, 1 light; any other number, a value of another type, a missing
// value or a failed read unknown.
AppsBrightness appsBrightnessFrom(const RegistryRead<DWORD> &read);

// The current user's setting, read now.
AppsBrightness readAppsBrightness();

} // namespace win32
