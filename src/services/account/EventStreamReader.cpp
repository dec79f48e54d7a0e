// SPDX-License-Identifier: MIT
#include "EventStreamReader.h"

#include <algorithm>
#include <utility>

namespace {

// Turns body pieces of any size into event names. feed() joins the held bytes to the new piece,
// holds back an unfinished character, decodes the rest and cuts it into lines, keeping an
// unfinished line for the next call; finish() handles what is left at the end. A failure is
// remembered, and both methods then return none.
const QLatin1String EventPrefix("event:");

// How many bytes at the end begin a UTF-8 character that is not complete
// yet (0 when the text ends on a boundary or the bytes are invalid anyway,
// which the decoder then reports).
qsizetype incompleteTail(const QByteArray &bytes)
{
    // A UTF-8 character has at most four bytes, so an unfinished one leaves at most three at the
    // end.
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, bytes.size()); ++back) {
        const auto byte = static_cast<unsigned char>(bytes.at(bytes.size() - back));
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for the lead
        qsizetype length = 1;
        if ((byte & 0xE0) == 0xC0)
            length = 2;
        else if ((byte & 0xF0) == 0xE0)
            length = 3;
        else if ((byte & 0xF8) == 0xF0)
            length = 4;
        // For a tail of E2 82 the lead is found at back 2 with length 3, so two bytes are held;
        // once AC follows, back is 3 and nothing is held.
        return length > back ? back : 0;
    }
    return 0;
}

void appendEvent(const QString &line, QStringList &events)
{
    if (const std::optional<QString> name = EventStreamReader::eventName(line))
        events.append(*name);
}

} // namespace

std::optional<QStringList> EventStreamReader::feed(const QByteArray &piece)
{
    if (m_failure != Failure::None)
        return std::nullopt;
    QByteArray bytes = m_incompleteCharacter + piece;
    const qsizetype tail = incompleteTail(bytes);
    m_incompleteCharacter = bytes.right(tail);
    bytes.chop(tail);
    m_decoder.resetState();
    const QString text = m_decoder.decode(bytes);
    if (m_decoder.hasError()) {
        m_failure = Failure::NotUtf8;
        return std::nullopt;
    }
    // The first decoder drops a byte order mark, and this one keeps it. The switch waits for
    // decoded bytes, so a mark split between pieces is still dropped.
    if (!bytes.isEmpty() && !m_bodyStarted) {
        m_bodyStarted = true;
        m_decoder = QStringDecoder(QStringDecoder::Utf8,
                                   QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    }

    QStringList events;
    qsizetype start = 0;
    // With "a\r" and then "\nb", the CR has already ended line "a", so the LF is skipped instead
    // of ending an empty line.
    if (m_afterCarriageReturn && text.startsWith(QLatin1Char('\n')))
        start = 1;
    m_afterCarriageReturn = false;
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        // Checked before the line is put together; exactly MaxLineLength characters still pass.
        if (m_partialLine.size() + (i - start) > MaxLineLength) {
            m_failure = Failure::LineTooLong;
            return std::nullopt;
        }
        const QString line = m_partialLine + text.mid(start, i - start);
        m_partialLine.clear();
        if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size()) {
                if (text.at(i + 1) == QLatin1Char('\n'))
                    ++i;
            } else {
                m_afterCarriageReturn = true;
            }
        }
        start = i + 1;
        appendEvent(line, events);
    }
    // The unfinished rest is measured too, as it would otherwise grow piece by piece without a
    // line break.
    if (m_partialLine.size() + (text.size() - start) > MaxLineLength) {
        m_failure = Failure::LineTooLong;
        return std::nullopt;
    }
    m_partialLine += text.mid(start);
    return events;
}

std::optional<QStringList> EventStreamReader::finish()
{
    if (m_failure != Failure::None)
        return std::nullopt;
    if (!m_incompleteCharacter.isEmpty()) {
        m_failure = Failure::NotUtf8;
        return std::nullopt;
    }
    QStringList events;
    // The last line may end without a line break.
    if (!m_partialLine.isEmpty())
        appendEvent(std::exchange(m_partialLine, QString()), events);
    return events;
}

std::optional<QString> EventStreamReader::eventName(const QString &line)
{
    if (!line.startsWith(EventPrefix))
        return std::nullopt;
    // "event: update" gives "update"; a bare "event:" gives an empty name, not none.
    return line.mid(EventPrefix.size()).trimmed();
}
