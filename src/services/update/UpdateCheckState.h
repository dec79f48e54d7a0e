// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Progress of the last on-demand update check, in this order.
namespace UpdateCheckStateNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(UpdateCheckState)
enum class UpdateCheckState { Idle, Checking, UpToDate, Available, Error };
Q_ENUM_NS(UpdateCheckState)
} // namespace UpdateCheckStateNs

using UpdateCheckState = UpdateCheckStateNs::UpdateCheckState;
