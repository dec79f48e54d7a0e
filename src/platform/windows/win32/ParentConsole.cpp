// SPDX-License-Identifier: MIT
#include "ParentConsole.h"

#include <windows.h>

#include <cstdio>

namespace {

bool hasStream(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

} // namespace

void win32::useParentConsole()
{
    if (hasStream(STD_OUTPUT_HANDLE) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    std::FILE *ignored = nullptr;
    // Attaching a console does not redirect C streams that were set up at startup, so both are
    // reopened on the console's output device.
    freopen_s(&ignored, "CONOUT$", "w", stdout);
    freopen_s(&ignored, "CONOUT$", "w", stderr);
}
