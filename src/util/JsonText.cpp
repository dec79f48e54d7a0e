// SPDX-License-Identifier: MIT
#include "JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace JsonText {

namespace {

void appendEscaped(QByteArray &out, char16_t unit)
{
    static const char hex[] = "0123456789abcdef";
    switch (unit) {
    case u'"': out += "\\\""; return;
    case u'\\': out += "\\\\"; return;
    case u'\b': out += "\\b"; return;
    case u'\f': out += "\\f"; return;
    case u'\n': out += "\\n"; return;
    case u'\r': out += "\\r"; return;
    case u'\t': out += "\\t"; return;
    default:
        out += "\\u00";
        out += hex[(unit >> 4) & 0xf];
        out += hex[unit & 0xf];
    }
}

bool needsEscape(char16_t unit)
{
    return unit < 0x20 || unit == u'"' || unit == u'\\';
}

} // namespace

void appendString(QByteArray &out, const QString &value)
{
    // ASCII is copied byte by byte and only runs of other characters are
    // converted, so long lists of short strings allocate nothing per string.
    out += '"';
    const char16_t *units = reinterpret_cast<const char16_t *>(value.utf16());
    const qsizetype size = value.size();
    qsizetype i = 0;
    while (i < size) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            if (needsEscape(unit))
                appendEscaped(out, unit);
            else
                out += static_cast<char>(unit);
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < size && units[end] >= 0x80)
            ++end;
        out += QStringView(units + i, end - i).toUtf8();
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
    out += QByteArray(key.data(), key.size());
    out += "\":";
}

} // namespace JsonText
