// SPDX-License-Identifier: MIT
#pragma once

#include "TextException.h"

// A well-formed JSON response of the wrong shape (a missing required key,
// a string where a number belongs).
class ResponseTypeException : public TextException {
public:
    explicit ResponseTypeException(const QString &message) : TextException(QStringLiteral("TypeError: %1").arg(message))
    {
    }
};
