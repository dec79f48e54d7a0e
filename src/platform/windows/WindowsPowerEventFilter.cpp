// SPDX-License-Identifier: MIT
#include "WindowsPowerEventFilter.h"

#include "PowerBroadcast.h"

#include <QByteArray>

#include <windows.h>

// Receives native Windows messages, decodes those of the one event type it accepts and runs the
// matching callback synchronously, before the message continues on its way.
WindowsPowerEventFilter::WindowsPowerEventFilter(std::function<void()> onSleep, std::function<void()> onResume)
    : m_onSleep(std::move(onSleep)), m_onResume(std::move(onResume))
{
}

bool WindowsPowerEventFilter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // Only for this event type is message treated as an MSG, so the test has to precede the cast.
    if (eventType != "windows_generic_MSG")
        return false;
    const MSG *msg = static_cast<const MSG *>(message);
    switch (win32::decodePowerMessage(msg->message, std::uintptr_t(msg->wParam))) {
    case win32::PowerEvent::Sleep:
        m_onSleep();
        break;
    case win32::PowerEvent::Resume:
        m_onResume();
        break;
    case win32::PowerEvent::None:
        break;
    }
    // Others may want the broadcast too.
    return false;
}
