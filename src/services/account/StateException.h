// SPDX-License-Identifier: MIT
#pragma once

#include "TextException.h"

// An operation called in a state that does not allow it; the message is
// shown as it is ("server_url_missing").
class StateException : public TextException {
public:
    explicit StateException(const QString &message) : TextException(message), m_message(message) { }

    QString message() const { return m_message; }

private:
    QString m_message;
};
