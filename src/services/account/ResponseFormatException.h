// SPDX-License-Identifier: MIT
#pragma once

#include "TextException.h"

// A response body that cannot be read at all (not JSON, not a URL).
class ResponseFormatException : public TextException {
public:
    explicit ResponseFormatException(const QString &message)
        : TextException(QStringLiteral("FormatException: %1").arg(message))
    {
    }
};
