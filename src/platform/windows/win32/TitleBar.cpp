// SPDX-License-Identifier: MIT
#include "TitleBar.h"

#include <dwmapi.h>

namespace win32 {

// Tries the current attribute number, then the older one only if that call fails. The setter is a
// parameter, so this order can run without the window manager; setDarkTitleBar passes in the real
// DwmSetWindowAttribute.
bool applyDarkTitleBar(HWND window, bool dark, const SetWindowAttribute &setAttribute)
{
    if (!window)
        return false;
    const BOOL value = dark ? TRUE : FALSE;
    if (SUCCEEDED(setAttribute(window, kImmersiveDarkModeAttribute, &value, sizeof value)))
        return true;
    return SUCCEEDED(setAttribute(window, kImmersiveDarkModeAttributeBefore20H1, &value, sizeof value));
}

bool setDarkTitleBar(HWND window, bool dark)
{
    return applyDarkTitleBar(window, dark, [](HWND target, DWORD attribute, const void *value, DWORD size) {
        return DwmSetWindowAttribute(target, attribute, value, size);
    });
}

} // namespace win32
