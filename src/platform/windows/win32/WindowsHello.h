// SPDX-License-Identifier: MIT
// Windows Hello through the WinRT UserConsentVerifier. Built only where the
// Windows SDK's C++/WinRT headers exist (an MSVC build); MinGW has none, so
// its build leaves this file out and reports Hello as not built in.
#pragma once

#include "LocalAuthentication.h"

namespace win32::hello {

// Each call runs in a multithreaded apartment of its own on the calling
// (worker) thread and blocks until Windows answers.
HelloAvailability checkAvailability();
HelloResult verify(HWND owner, const std::wstring &message);

} // namespace win32::hello
