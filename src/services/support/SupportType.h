// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The category the user picks for a ticket, in the order offered.
namespace SupportTypeNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(SupportType)
enum class SupportType { Connection, Billing, Other };
Q_ENUM_NS(SupportType)
} // namespace SupportTypeNs

using SupportType = SupportTypeNs::SupportType;

// "connection", "billing" or "other", as the server receives it.
QString supportCategory(SupportType type);
// "[Connection]", "[Billing]" or "[Other]", the subject's prefix.
QString supportSubjectPrefix(SupportType type);
