// SPDX-License-Identifier: MIT
#pragma once

#include "TextException.h"

// A feature this platform or build does not offer.
class UnsupportedOperationException : public TextException {
public:
    explicit UnsupportedOperationException(const QString &message) : TextException(message), m_message(message) { }

    QString message() const { return m_message; }

private:
    QString m_message;
};
