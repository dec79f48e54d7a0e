// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

namespace TextLines {

// The lines of a text file's content: LF or CRLF endings, and a final line
// break ends the last line rather than starting an empty one.
QStringList split(const QString &text);

// The last `count` lines of `lines` (all of them when there are fewer).
QStringList last(const QStringList &lines, int count);

} // namespace TextLines
