// SPDX-License-Identifier: MIT
#include "SupportType.h"

QString supportCategory(SupportType type)
{
    switch (type) {
    case SupportType::Connection:
        return QStringLiteral("connection");
    case SupportType::Billing:
        return QStringLiteral("billing");
    case SupportType::Other:
        return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

QString supportSubjectPrefix(SupportType type)
{
    switch (type) {
    case SupportType::Connection:
        return QStringLiteral("[Connection]");
    case SupportType::Billing:
        return QStringLiteral("[Billing]");
    case SupportType::Other:
        return QStringLiteral("[Other]");
    }
    return QStringLiteral("[Other]");
}
