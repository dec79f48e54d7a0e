// SPDX-License-Identifier: MIT
#include "TextLines.h"

QStringList TextLines::split(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // "a\r\nb\n" splits into "a\r", "b" and "": the empty end goes here, the carriage return
    // below. An empty text gives no lines.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

QStringList TextLines::last(const QStringList &lines, int count)
{
    return lines.size() > count ? lines.mid(lines.size() - count) : lines;
}
