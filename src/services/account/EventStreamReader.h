// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <optional>

// Reads the configuration event stream's body as its pieces arrive. The
// bytes are decoded as UTF-8 (a character split between two pieces is
// decoded once it is whole) and cut into lines at LF, CR or CR LF; every
// line beginning "event:" gives its name, trimmed. Data, id, comment and
// blank lines give nothing. How the body is cut into pieces never changes
// what it gives. A line longer than MaxLineLength characters is an error,
// so a line that never ends cannot grow the buffer without bound.
class EventStreamReader {
public:
    enum class Failure { None, NotUtf8, LineTooLong };
    static constexpr qsizetype MaxLineLength = 64 * 1024;

    // The event names of the lines this piece completes; none when the body
    // is not UTF-8 or a line is too long (failure() says which; the reader
    // is then of no further use).
    std::optional<QStringList> feed(const QByteArray &piece);
    // The end of the body: the name of a last event line without a line
    // break; none when the body ended inside a character.
    std::optional<QStringList> finish();
    Failure failure() const { return m_failure; }

    // The name an "event:" line gives; none for any other line.
    static std::optional<QString> eventName(const QString &line);

private:
    // Each piece is decoded on its own. A byte order mark is dropped at the
    // start of the body only; after that it is a character like any other.
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    bool m_bodyStarted = false;
    // The start of a character whose remaining bytes have not arrived yet.
    QByteArray m_incompleteCharacter;
    QString m_partialLine;
    // A CR ended the last piece: a LF at the start of the next belongs to it.
    bool m_afterCarriageReturn = false;
    Failure m_failure = Failure::None;
};
