// SPDX-License-Identifier: MIT
#include "WindowsPowerEventFilter.h"

#include <windows.h>

WindowsPowerEventFilter::WindowsPowerEventFilter(std::function<void()> onSleep, std::function<void()> onResume)
    : m_onSleep(std::move(onSleep)), m_onResume(std::move(onResume))
{
}

bool WindowsPowerEventFilter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "windows_generic_MSG")
        return false;
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message != WM_POWERBROADCAST)
        return false;
    if (msg->wParam == PBT_APMSUSPEND)
        m_onSleep();
    else if (msg->wParam == PBT_APMRESUMEAUTOMATIC)
        m_onResume();
    return false;
}
