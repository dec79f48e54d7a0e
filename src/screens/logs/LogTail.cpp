// SPDX-License-Identifier: MIT
#include "LogTail.h"

#include "util/TextFileTail.h"
#include "util/TextLines.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

// Turns the end of a log file into at most maxLines lines of text, or an error with no text, and
// can cut the file to zero length.
LogTail::Outcome LogTail::read(const QString &path, int maxLines)
{
    Outcome outcome;
    const TextFileTail::Outcome end = TextFileTail::read(path);
    outcome.exists = end.exists;
    if (end.error) {
        outcome.error = end.error;
        return outcome;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(end.bytes);
    // Meaningful only after the conversion to QString above, which is when decoding runs. One
    // invalid sequence rejects the whole text.
    if (decoder.hasError()) {
        outcome.error = QStringLiteral("the file is not valid UTF-8");
        return outcome;
    }
    outcome.text = TextLines::last(TextLines::split(text), maxLines).join(QLatin1Char('\n'));
    return outcome;
}

bool LogTail::truncate(const QString &path)
{
    QFile file(path);
    // A missing file counts as already empty, and is not created.
    if (!file.exists())
        return true;
    return file.resize(0);
}
