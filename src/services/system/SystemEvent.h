// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaType>
#include <QString>

enum class SystemEvent { Wake, Foreground, WillSleep };

// "SystemEvent.wake" and so on, as log lines print it.
QString systemEventText(SystemEvent event);

Q_DECLARE_METATYPE(SystemEvent)
