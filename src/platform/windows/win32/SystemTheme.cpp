// SPDX-License-Identifier: MIT
#include "SystemTheme.h"

namespace win32 {

// Reads the per-user app theme value through readDword and maps the result to a brightness.
const wchar_t *const kPersonalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
const wchar_t *const kAppsUseLightThemeValue = L"AppsUseLightTheme";

AppsBrightness appsBrightnessFrom(const RegistryRead<DWORD> &read)
{
    // Must come before the switch: a failed read leaves value at 0, which would otherwise pass for
    // Dark.
    if (!read.found())
        return AppsBrightness::Unknown;
    switch (read.value) {
    case 0:
        return AppsBrightness::Dark;
    case 1:
        return AppsBrightness::Light;
    default:
        return AppsBrightness::Unknown;
    }
}

AppsBrightness readAppsBrightness()
{
    return appsBrightnessFrom(readDword(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightThemeValue));
}

} // namespace win32
