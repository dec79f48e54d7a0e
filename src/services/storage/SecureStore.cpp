// SPDX-License-Identifier: MIT
#include "SecureStore.h"

QString SecureStoreResult::statusName(Status s)
{
    switch (s) {
    case Status::Ok:
        return QStringLiteral("ok");
    case Status::NotFound:
        return QStringLiteral("not_found");
    case Status::AccessDenied:
        return QStringLiteral("access_denied");
    case Status::NoBackend:
        return QStringLiteral("no_backend");
    case Status::OtherError:
        return QStringLiteral("other_error");
    }
    // Reached only by a value that names no enumerator. Without a default label, a compiler can
    // warn when a new status has no case.
    return QStringLiteral("other_error");
}
