// SPDX-License-Identifier: MIT
// What a window message says about sleep and resume.
#pragma once

#include <cstdint>

namespace win32 {

enum class PowerEvent { None, Sleep, Resume };

// WM_POWERBROADCAST with PBT_APMSUSPEND is Sleep; with PBT_APMRESUMEAUTOMATIC,
// which Windows sends on every resume, Resume. PBT_APMRESUMESUSPEND follows
// that one when a user is present and would report the same resume twice,
// so it is None, like every other event and message.
PowerEvent decodePowerMessage(unsigned message, std::uintptr_t wParam);

} // namespace win32
