// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <stdexcept>

// A core call that could not be made or gave no usable answer: library not
// found, export missing, null pointer returned, undecodable text.
class CoreCallError : public std::runtime_error {
public:
    explicit CoreCallError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) { }
    QString text() const { return m_text; }

private:
    QString m_text;
};
