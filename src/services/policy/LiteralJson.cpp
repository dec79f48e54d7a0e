// SPDX-License-Identifier: MIT
#include "LiteralJson.h"

#include "services/account/ResponseFormatException.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cctype>

namespace LiteralJson {

namespace {

// Parses JSON text by recursive descent into QVariants, so that the way a number was written
// survives as its type. parse() runs one Reader over the text; readValue() picks a method by the
// next character, and objects and arrays call it back one level deeper. The reading methods share
// the cursor m_pos, which only moves forward and is left just past what was consumed. A mismatch
// throws from fail(), so the caller never sees a partial value.
constexpr int MaxDepth = 256;

// Keeps a reference to the text, which must outlive it. The cursor is not rewound, so one Reader
// serves one document.
class Reader {
public:
    explicit Reader(const QByteArray &text) : m_text(text) { }

    QVariant document()
    {
        QVariant value = readValue(0);
        skipSpace();
        // White space may follow the value, nothing else may: "1 2" fails here at offset 2.
        if (m_pos != m_text.size())
            fail("unexpected text after the value");
        return value;
    }

private:
    [[noreturn]] void fail(const char *what) const
    {
        // The offset counts bytes and is the cursor's place. For a wrong separator that is one
        // past it, because readObject() and readArray() step over the character before judging it.
        throw ResponseFormatException(QStringLiteral("%1 at offset %2").arg(QLatin1String(what)).arg(m_pos));
    }

    void skipSpace()
    {
        while (m_pos < m_text.size()) {
            const char c = m_text.at(m_pos);
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++m_pos;
        }
    }

    // The '\0' at the end matches no expected character, so callers can test the next character
    // without a bounds check.
    char peek() const { return m_pos < m_text.size() ? m_text.at(m_pos) : '\0'; }

    QVariant readValue(int depth)
    {
        // Bounds the recursion and with it the stack: the outermost value has depth 0, and one at
        // depth 257 is refused.
        if (depth > MaxDepth)
            fail("nesting too deep");
        skipSpace();
        switch (peek()) {
        case '{':
            return readObject(depth);
        case '[':
            return readArray(depth);
        case '"':
            return readString();
        case 't':
            return readWord("true", QVariant(true));
        case 'f':
            return readWord("false", QVariant(false));
        case 'n':
            return readWord("null", QVariant::fromValue(nullptr));
        default:
            // Also takes the end of the text and stray characters, which fail there for want of a
            // digit.
            return readNumber();
        }
    }

    QVariant readWord(const char *word, const QVariant &value)
    {
        const QByteArray expected(word);
        // mid() stops at the end of the text, so a cut-off "tru" compares unequal. In "truex" the
        // word is accepted and the caller fails on the "x".
        if (m_text.mid(m_pos, expected.size()) != expected)
            fail("unknown literal");
        m_pos += expected.size();
        return value;
    }

    QVariant readObject(int depth)
    {
        ++m_pos; // '{'
        QVariantMap map;
        skipSpace();
        if (peek() == '}') {
            ++m_pos;
            return map;
        }
        for (;;) {
            skipSpace();
            // Checked again after each comma, so {"a":1,} is refused.
            if (peek() != '"')
                fail("expected a member name");
            const QString key = readString().toString();
            skipSpace();
            if (peek() != ':')
                fail("expected ':'");
            ++m_pos;
            // A repeated name overwrites the earlier value. The map sorts by key, so the members'
            // written order is lost.
            map.insert(key, readValue(depth + 1));
            skipSpace();
            const char next = peek();
            ++m_pos;
            if (next == '}')
                return map;
            if (next != ',')
                fail("expected ',' or '}'");
        }
    }

    QVariant readArray(int depth)
    {
        ++m_pos; // '['
        QVariantList list;
        skipSpace();
        if (peek() == ']') {
            ++m_pos;
            return list;
        }
        for (;;) {
            // After a comma a value must follow: in [1,] the ']' reaches readNumber() and fails.
            list.append(readValue(depth + 1));
            skipSpace();
            const char next = peek();
            ++m_pos;
            if (next == ']')
                return list;
            if (next != ',')
                fail("expected ',' or ']'");
        }
    }

    // Finds the string's end and lets QJsonDocument decode its escapes.
    QVariant readString()
    {
        const qsizetype start = m_pos;
        ++m_pos; // opening quote
        while (m_pos < m_text.size()) {
            const char c = m_text.at(m_pos);
            if (c == '\\') {
                // Steps over the escaped character too, so \" does not end the string. A backslash
                // as the last byte moves the cursor past the end, which ends the loop as
                // unterminated.
                m_pos += 2;
                continue;
            }
            ++m_pos;
            if (c == '"') {
                // QJsonDocument expects an array or object at the top, so the quoted token is
                // wrapped as a one-element array and taken out again.
                const QByteArray token = '[' + m_text.mid(start, m_pos - start) + ']';
                QJsonParseError error{};
                const QJsonDocument decoded = QJsonDocument::fromJson(token, &error);
                if (error.error != QJsonParseError::NoError)
                    fail("malformed string");
                return decoded.array().at(0).toString();
            }
        }
        fail("unterminated string");
    }

    QVariant readNumber()
    {
        const qsizetype start = m_pos;
        if (peek() == '-')
            ++m_pos;
        const qsizetype digitsStart = m_pos;
        while (std::isdigit(static_cast<unsigned char>(peek())))
            ++m_pos;
        const qsizetype intDigits = m_pos - digitsStart;
        if (intDigits == 0)
            fail("unexpected character");
        // "0" and "0.5" pass, "01" does not.
        if (intDigits > 1 && m_text.at(digitsStart) == '0')
            fail("leading zero in a number");
        // The spelling decides, not the value: "3" stays integral, while "3.0" and "3e0" become
        // doubles.
        bool integral = true;
        if (peek() == '.') {
            integral = false;
            ++m_pos;
            const qsizetype fractionStart = m_pos;
            while (std::isdigit(static_cast<unsigned char>(peek())))
                ++m_pos;
            if (m_pos == fractionStart)
                fail("digits expected after '.'");
        }
        if (peek() == 'e' || peek() == 'E') {
            integral = false;
            ++m_pos;
            if (peek() == '+' || peek() == '-')
                ++m_pos;
            const qsizetype exponentStart = m_pos;
            while (std::isdigit(static_cast<unsigned char>(peek())))
                ++m_pos;
            if (m_pos == exponentStart)
                fail("digits expected in the exponent");
        }
        const QByteArray literal = m_text.mid(start, m_pos - start);
        bool ok = false;
        if (integral) {
            const qint64 whole = literal.toLongLong(&ok);
            // An integer too large for 64 bits, such as 9223372036854775808, falls through and is
            // read as a double, possibly losing digits.
            if (ok)
                return QVariant::fromValue<qint64>(whole);
        }
        const double number = literal.toDouble(&ok);
        // Reached for instance by 1e999, which overflows a double.
        if (!ok)
            fail("number out of range");
        return QVariant(number);
    }

    const QByteArray &m_text;
    qsizetype m_pos = 0;
};

} // namespace

QVariant parse(const QByteArray &text)
{
    return Reader(text).document();
}

bool isIntegerLiteral(const QVariant &value)
{
    return value.typeId() == QMetaType::LongLong;
}

bool isNumber(const QVariant &value)
{
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double;
}

bool isNull(const QVariant &value)
{
    // An invalid QVariant is what QVariantMap::value() gives for a missing key, so absent and null
    // test alike.
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

} // namespace LiteralJson
