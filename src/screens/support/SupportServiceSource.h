// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

class QObject;
class SupportService;

// A new support service for one load or send of a support screen: the
// account holder and the core's log of the application that loaded
// `qmlObject`. Null when the object does not belong to the application's
// engine.
std::shared_ptr<SupportService> newSupportService(const QObject *qmlObject);
