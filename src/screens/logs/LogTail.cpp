// SPDX-License-Identifier: MIT
#include "LogTail.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

namespace {

QStringList splitLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

} // namespace

LogTail::Outcome LogTail::read(const QString &path, int maxLines)
{
    Outcome outcome;
    QFile file(path);
    if (!file.exists())
        return outcome;
    outcome.exists = true;
    if (!file.open(QIODevice::ReadOnly)) {
        outcome.error = file.errorString();
        return outcome;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        outcome.error = file.errorString();
        return outcome;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        outcome.error = QStringLiteral("the file is not valid UTF-8");
        return outcome;
    }
    QStringList lines = splitLines(text);
    if (lines.size() > maxLines)
        lines = lines.mid(lines.size() - maxLines);
    outcome.text = lines.join(QLatin1Char('\n'));
    return outcome;
}

bool LogTail::truncate(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return true;
    return file.resize(0);
}
