// SPDX-License-Identifier: MIT
#include "PowerBroadcast.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace win32 {

PowerEvent decodePowerMessage(unsigned message, std::uintptr_t wParam)
{
    // wParam names a power event only in this message; elsewhere the same number can mean
    // something else, so the message is tested first.
    if (message != WM_POWERBROADCAST)
        return PowerEvent::None;
    switch (wParam) {
    case PBT_APMSUSPEND:
        return PowerEvent::Sleep;
    case PBT_APMRESUMEAUTOMATIC:
        return PowerEvent::Resume;
    default:
        return PowerEvent::None;
    }
}

} // namespace win32
