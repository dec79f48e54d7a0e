// SPDX-License-Identifier: MIT
// Power broadcasts to sleep and resume events: the table the host's window
// filter applies, and the same decoding behind a real window procedure that
// receives the message from the system's message dispatch.
#include "PowerBroadcast.h"

#include "../Win32Check.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>

using namespace win32;

// Guards each event the tunnel reacts to, and that a resume is reported once
// (Windows follows the automatic resume with a second one when a user is
// present).
TEST_CASE(powerBroadcastTable)
{
    struct Row {
        const char *name;
        unsigned message;
        std::uintptr_t wParam;
        PowerEvent expected;
    };
    const Row rows[] = {
        {"suspend", WM_POWERBROADCAST, PBT_APMSUSPEND, PowerEvent::Sleep},
        {"automatic resume", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, PowerEvent::Resume},
        {"resume with a user present", WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, PowerEvent::None},
        {"power source change", WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, PowerEvent::None},
        {"power setting change", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, PowerEvent::None},
        {"unknown event", WM_POWERBROADCAST, 0xBEEF, PowerEvent::None},
        {"other message with the suspend code", WM_ACTIVATEAPP, PBT_APMSUSPEND, PowerEvent::None},
        {"other message with the resume code", WM_SETTINGCHANGE, PBT_APMRESUMEAUTOMATIC, PowerEvent::None},
        {"end-session message", WM_QUERYENDSESSION, 0, PowerEvent::None},
    };
    for (const Row &row : rows) {
        const check::Row named(row.name);
        CHECK_EQ(decodePowerMessage(row.message, row.wParam), row.expected);
    }
}

namespace {

std::vector<PowerEvent> &received()
{
    static std::vector<PowerEvent> events;
    return events;
}

LRESULT CALLBACK recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const PowerEvent event = decodePowerMessage(message, wParam);
    if (event != PowerEvent::None)
        received().push_back(event);
    if (message == WM_POWERBROADCAST)
        return TRUE;
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

// Guards the decoding where it runs in the product: on a message the system
// dispatches to a window (here a message-only window of the test's own).
TEST_CASE(messagesDispatchedToAWindow)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = recordingProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"HalvexPowerTest";
    CHECK(RegisterClassW(&windowClass) != 0);
    const HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        windowClass.hInstance, nullptr);
    if (!window) {
        check::fail(__FILE__, __LINE__, "no message-only window: error " + std::to_string(GetLastError()));
        return;
    }
    received().clear();
    SendMessageW(window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    SendMessageW(window, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    SendMessageW(window, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
    // Posted messages go through the queue and DispatchMessage.
    PostMessageW(window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    MSG message;
    while (PeekMessageW(&message, window, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    const std::vector<PowerEvent> expected{PowerEvent::Sleep, PowerEvent::Resume, PowerEvent::Sleep};
    CHECK_EQ(received().size(), expected.size());
    CHECK(received() == expected);
    DestroyWindow(window);
}

CHECK_MAIN
