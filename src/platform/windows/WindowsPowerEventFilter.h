// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>

// Turns the window's power broadcasts into sleep and resume callbacks.
class WindowsPowerEventFilter : public QAbstractNativeEventFilter {
public:
    WindowsPowerEventFilter(std::function<void()> onSleep, std::function<void()> onResume);
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    std::function<void()> m_onSleep;
    std::function<void()> m_onResume;
};
