// SPDX-License-Identifier: MIT
#include "JsonValue.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Deep nesting is refused rather than allowed to exhaust the stack.
constexpr int kMaxDepth = 64;

class JsonReader {
public:
    explicit JsonReader(std::string_view text) : m_text(text) { }

    std::optional<JsonValue> readDocument(std::string *error)
    {
        skipSpace();
        // The top value has depth 0 and the limit itself is still allowed, so 65 nested arrays
        // parse and the 66th is refused.
        auto value = readValue(0);
        if (value) {
            skipSpace();
            // The rest must be blank. This also catches what the value readers leave behind: "007"
            // reads as 0 and then fails here on "07".
            if (m_pos != m_text.size()) {
                fail("unexpected text after the JSON value");
                value.reset();
            }
        }
        // The offset is where reading stopped, which can be just past the character at fault,
        // because strings step over a character before judging it.
        if (!value && error)
            *error = m_error + " at offset " + std::to_string(m_pos);
        return value;
    }

private:
    std::optional<JsonValue> readValue(int depth)
    {
        if (depth > kMaxDepth)
            return fail("nesting too deep");
        if (m_pos >= m_text.size())
            return fail("unexpected end of text");
        switch (m_text[m_pos]) {
        case '{':
            return readObject(depth);
        case '[':
            return readArray(depth);
        case '"': {
            std::string text;
            if (!readString(text))
                return std::nullopt;
            return JsonValue(std::move(text));
        }
        case 't':
            return readLiteral("true", JsonValue(true));
        case 'f':
            return readLiteral("false", JsonValue(false));
        case 'n':
            return readLiteral("null", JsonValue(nullptr));
        default:
            // What starts no other value is tried as a number, so a stray letter is reported from
            // there as "unexpected character".
            return readNumber();
        }
    }

    std::optional<JsonValue> readObject(int depth)
    {
        ++m_pos;
        JsonValue::Object members;
        skipSpace();
        if (consume('}'))
            return JsonValue(std::move(members));
        for (;;) {
            skipSpace();
            std::string key;
            if (m_pos >= m_text.size() || m_text[m_pos] != '"')
                return fail("expected a member name");
            if (!readString(key))
                return std::nullopt;
            skipSpace();
            if (!consume(':'))
                return fail("expected ':'");
            skipSpace();
            auto value = readValue(depth + 1);
            if (!value)
                return std::nullopt;
            // Members are kept in text order and duplicates are not refused; find() later settles
            // which one counts.
            members.emplace_back(std::move(key), std::move(*value));
            skipSpace();
            if (consume('}'))
                return JsonValue(std::move(members));
            if (!consume(','))
                return fail("expected ',' or '}'");
        }
    }

    std::optional<JsonValue> readArray(int depth)
    {
        ++m_pos;
        JsonValue::Array items;
        skipSpace();
        if (consume(']'))
            return JsonValue(std::move(items));
        for (;;) {
            // After a comma a value must follow, so "[1,]" fails when readValue meets the closing
            // bracket.
            skipSpace();
            auto value = readValue(depth + 1);
            if (!value)
                return std::nullopt;
            items.push_back(std::move(*value));
            skipSpace();
            if (consume(']'))
                return JsonValue(std::move(items));
            if (!consume(','))
                return fail("expected ',' or ']'");
        }
    }

    bool readString(std::string &out)
    {
        ++m_pos; // opening quote
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20) {
                fail("control character in string");
                return false;
            }
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (m_pos >= m_text.size())
                break;
            const char escape = m_text[m_pos++];
            switch (escape) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u':
                if (!readUnicodeEscape(out))
                    return false;
                break;
            default:
                fail("invalid escape in string");
                return false;
            }
        }
        fail("unterminated string");
        return false;
    }

    // Reads four hex digits, high digit first: "00e9" gives 0xE9. The length is tested up front,
    // so the loop cannot run past the end. It sets no message itself, because the callers word the
    // error differently.
    bool readHex4(unsigned &value)
    {
        if (m_text.size() - m_pos < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos++];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= unsigned(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    bool readUnicodeEscape(std::string &out)
    {
        unsigned code = 0;
        if (!readHex4(code)) {
            fail("invalid \\u escape");
            return false;
        }
        // Characters above U+FFFF are written as two escapes, a high half followed at once by a
        // low half. A half on its own is no character and has no valid UTF-8 form, so it is an
        // error.
        if (code >= 0xD800 && code <= 0xDBFF) {
            unsigned low = 0;
            const bool escapeFollows = m_text.substr(m_pos, 2) == "\\u";
            if (escapeFollows)
                m_pos += 2;
            if (!escapeFollows || !readHex4(low) || low < 0xDC00 || low > 0xDFFF) {
                fail("unpaired surrogate in \\u escape");
                return false;
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            fail("unpaired surrogate in \\u escape");
            return false;
        }
        appendUtf8(out, code);
        return true;
    }

    // Spreads the code over one to four bytes, with six bits in each byte after the first. 0xE9
    // becomes C3 A9, and 0x1F600 becomes F0 9F 98 80. The caller has ruled out lone surrogates.
    static void appendUtf8(std::string &out, unsigned code)
    {
        if (code < 0x80) {
            out.push_back(char(code));
        } else if (code < 0x800) {
            out.push_back(char(0xC0 | (code >> 6)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(char(0xE0 | (code >> 12)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (code >> 18)));
            out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
    }

    std::optional<JsonValue> readNumber()
    {
        const std::size_t start = m_pos;
        // Stays true while there is neither a fraction nor an exponent. So 5 is kept as an
        // integer, but 5.0 and 5e0 are doubles, which a caller testing isInteger() will turn away.
        bool integral = true;
        consume('-');
        if (consume('0')) {
            // a leading zero stands alone
        } else if (!readDigits()) {
            return fail("unexpected character");
        }
        if (consume('.')) {
            integral = false;
            if (!readDigits())
                return fail("digits expected after '.'");
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
            integral = false;
            ++m_pos;
            if (!consume('+'))
                consume('-');
            if (!readDigits())
                return fail("digits expected in exponent");
        }
        const std::string_view token = m_text.substr(start, m_pos - start);
        if (integral) {
            std::int64_t value = 0;
            // from_chars reports a value out of range through ec, and such a number falls through
            // to the double below.
            const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
            if (result.ec == std::errc())
                return JsonValue(value);
        }
        // Fractions, exponents and integers beyond 64 bits are kept as doubles.
        const std::string copy(token);
        return JsonValue(std::strtod(copy.c_str(), nullptr));
    }

    bool readDigits()
    {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
            ++m_pos;
        return m_pos > start;
    }

    std::optional<JsonValue> readLiteral(std::string_view literal, JsonValue value)
    {
        // Compares just the literal's own length, so "trueish" matches here and the leftover "ish"
        // is refused by the caller. Near the end substr gives a shorter piece, which cannot match.
        if (m_text.substr(m_pos, literal.size()) != literal)
            return fail("unexpected character");
        m_pos += literal.size();
        return value;
    }

    void skipSpace()
    {
        while (m_pos < m_text.size()
               && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\n' || m_text[m_pos] == '\r'))
            ++m_pos;
    }

    bool consume(char c)
    {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // Keeps the first message, so a more general failure further up cannot hide the cause.
    // Returning nullopt_t lets the readers of values write "return fail(...)"; those that return
    // bool call it and then return false.
    std::nullopt_t fail(const char *message)
    {
        if (m_error.empty())
            m_error = message;
        return std::nullopt;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::string m_error;
};

void appendQuoted(std::string &out, const std::string &text)
{
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
                out += escape;
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

} // namespace

std::optional<JsonValue> JsonValue::parse(std::string_view text, std::string *error)
{
    return JsonReader(text).readDocument(error);
}

std::string JsonValue::dump() const
{
    std::string out;
    dumpTo(out);
    return out;
}

const JsonValue *JsonValue::find(std::string_view key) const
{
    if (!isObject())
        return nullptr;
    const auto &members = asObject();
    // Backwards: of repeated keys the last one counts.
    for (auto it = members.rbegin(); it != members.rend(); ++it) { // NOLINT(modernize-loop-convert)
        if (it->first == key)
            return &it->second;
    }
    return nullptr;
}

// A value that is not an object loses its content and becomes an empty object first. An existing
// key is not replaced: the new member is added behind it, find() then returns the new one, and
// dump() writes both.
void JsonValue::insert(std::string key, JsonValue value)
{
    if (!isObject())
        m_value = Object();
    std::get<Object>(m_value).emplace_back(std::move(key), std::move(value));
}

void JsonValue::dumpTo(std::string &out) const
{
    if (isNull()) {
        out += "null";
    } else if (isBool()) {
        out += asBool() ? "true" : "false";
    } else if (isInteger()) {
        out += std::to_string(asInteger());
    } else if (const auto *number = std::get_if<double>(&m_value)) {
        // JSON has no form for infinity or NaN, so they are written as null. Parsing can produce
        // an infinity, as 1e999 is beyond the range of a double.
        if (!std::isfinite(*number)) {
            out += "null";
        } else if (*number == 0 && std::signbit(*number)) {
            // "-0" would read back as the integer 0; the fraction keeps the sign.
            out += "-0.0";
        } else {
            char buffer[32];
            // Seventeen significant digits are enough to read the same double back. The longest
            // result has 24 characters, with sign, point and an exponent like e-308, so it fits
            // the buffer. A whole number loses its point: 2.0 is written as 2 and parses as an
            // integer.
            std::snprintf(buffer, sizeof buffer, "%.17g", *number);
            out += buffer;
        }
    } else if (isString()) {
        appendQuoted(out, asString());
    } else if (isArray()) {
        out.push_back('[');
        bool first = true;
        for (const auto &item : asArray()) {
            if (!first)
                out.push_back(',');
            first = false;
            item.dumpTo(out);
        }
        out.push_back(']');
    } else {
        out.push_back('{');
        bool first = true;
        for (const auto &[key, value] : asObject()) {
            if (!first)
                out.push_back(',');
            first = false;
            appendQuoted(out, key);
            out.push_back(':');
            value.dumpTo(out);
        }
        out.push_back('}');
    }
}
