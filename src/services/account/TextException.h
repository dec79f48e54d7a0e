// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Base of the account layer's exceptions: what() is the text form, kept as
// UTF-8 so it stays valid for the exception's lifetime.
class TextException : public std::exception {
public:
    const char *what() const noexcept override { return m_what.constData(); }
    QString toString() const { return QString::fromUtf8(m_what); }

protected:
    explicit TextException(const QString &text) : m_what(text.toUtf8()) { }

private:
    QByteArray m_what;
};
