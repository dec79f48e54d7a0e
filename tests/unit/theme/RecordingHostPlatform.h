// SPDX-License-Identifier: MIT
#pragma once

#include "support/FakeHostPlatform.h"

#include <QList>
#include <QWindow>

// The shared fake host, also counting brightness reads and recording which
// window each title-bar call was for.
class RecordingHostPlatform : public FakeHostPlatform {
    Q_OBJECT
public:
    Brightness systemBrightness() const override
    {
        ++reads;
        return FakeHostPlatform::systemBrightness();
    }
    void setTitleBarDark(QWindow *window, bool dark) override
    {
        titleBarWindows.append(window);
        FakeHostPlatform::setTitleBarDark(window, dark);
    }

    mutable int reads = 0;
    QList<QWindow *> titleBarWindows;
};
