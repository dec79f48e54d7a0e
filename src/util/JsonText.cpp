// SPDX-License-Identifier: MIT
#include "JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace JsonText {

namespace {

void appendUnicodeEscape(QByteArray &out, char16_t unit)
{
    static const char hex[] = "0123456789abcdef";
    out += "\\u";
    out += hex[(unit >> 12) & 0xf];
    out += hex[(unit >> 8) & 0xf];
    out += hex[(unit >> 4) & 0xf];
    out += hex[unit & 0xf];
}

void appendEscaped(QByteArray &out, char16_t unit)
{
    switch (unit) {
    case u'"':
        out += "\\\"";
        return;
    case u'\\':
        out += "\\\\";
        return;
    case u'\b':
        out += "\\b";
        return;
    case u'\f':
        out += "\\f";
        return;
    case u'\n':
        out += "\\n";
        return;
    case u'\r':
        out += "\\r";
        return;
    case u'\t':
        out += "\\t";
        return;
    default:
        appendUnicodeEscape(out, unit);
    }
}

bool needsEscape(char16_t unit)
{
    return unit < 0x20 || unit == u'"' || unit == u'\\';
}

} // namespace

void appendString(QByteArray &out, const QString &value)
{
    // Runs of plain ASCII are copied straight into the buffer; only escapes
    // and runs of other characters take a slower path. Long lists of short
    // strings then cost a few nanoseconds per character.
    out += '"';
    const char16_t *units = reinterpret_cast<const char16_t *>(value.constData());
    const qsizetype size = value.size();
    qsizetype i = 0;
    while (i < size) {
        qsizetype end = i;
        while (end < size && units[end] < 0x80 && !needsEscape(units[end]))
            ++end;
        if (end > i) {
            const qsizetype at = out.size();
            out.resize(at + (end - i));
            char *target = out.data() + at;
            for (qsizetype k = i; k < end; ++k)
                *target++ = static_cast<char>(units[k]);
            i = end;
            continue;
        }
        if (units[i] < 0x80) {
            appendEscaped(out, units[i]);
            ++i;
            continue;
        }
        // A run of other characters goes out as UTF-8, except a surrogate
        // without its partner: it has no UTF-8 form and is escaped, as
        // QJsonDocument does, so that it reads back as itself.
        qsizetype start = i;
        end = i;
        while (end < size && units[end] >= 0x80) {
            const char16_t unit = units[end];
            if (QChar::isHighSurrogate(unit) && end + 1 < size && QChar::isLowSurrogate(units[end + 1])) {
                end += 2;
            } else if (QChar::isSurrogate(unit)) {
                out += QStringView(units + start, end - start).toUtf8();
                appendUnicodeEscape(out, unit);
                start = ++end;
            } else {
                ++end;
            }
        }
        out += QStringView(units + start, end - start).toUtf8();
        i = end;
    }
    out += '"';
}

void appendValue(QByteArray &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        out += "null";
        return;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QJsonValue::String:
        appendString(out, value.toString());
        return;
    default: {
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        out += wrapped.mid(1, wrapped.size() - 2);
    }
    }
}

void appendKey(QByteArray &out, QLatin1String key, bool &first)
{
    if (!first)
        out += ',';
    first = false;
    out += '"';
    out.append(key.data(), key.size());
    out += "\":";
}

} // namespace JsonText
