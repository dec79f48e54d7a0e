// SPDX-License-Identifier: MIT
#include "OrderedJsonObject.h"

#include "util/JsonText.h"

// Fields live in one list of key and value pairs, searched from the front, so lookup time grows
// with the number of keys. insert() is the one place that appends, and only after finding no equal
// key, which keeps keys unique. merge() goes through it, so {a:1, b:2} merged with {b:3, c:4}
// gives {a:1, b:3, c:4}.
void OrderedJsonObject::insert(const QString &key, const QJsonValue &value)
{
    for (auto &field : m_fields) {
        if (field.first == key) {
            field.second = value;
            return;
        }
    }
    m_fields.append({key, value});
}

void OrderedJsonObject::merge(const OrderedJsonObject &other)
{
    for (const auto &[key, value] : other.m_fields)
        insert(key, value);
}

bool OrderedJsonObject::contains(const QString &key) const
{
    for (const auto &field : m_fields) {
        if (field.first == key)
            return true;
    }
    return false;
}

// An absent key gives Undefined, which callers can tell apart from a stored JSON null.
QJsonValue OrderedJsonObject::value(const QString &key) const
{
    for (const auto &field : m_fields) {
        if (field.first == key)
            return field.second;
    }
    return QJsonValue(QJsonValue::Undefined);
}

QStringList OrderedJsonObject::keys() const
{
    QStringList out;
    for (const auto &field : m_fields)
        out << field.first;
    return out;
}

// QJsonObject sorts its keys, so the insertion order is lost here; use toJson() where order
// matters.
QJsonObject OrderedJsonObject::toObject() const
{
    QJsonObject out;
    for (const auto &[key, value] : m_fields)
        out.insert(key, value);
    return out;
}

QByteArray OrderedJsonObject::toJson() const
{
    QByteArray out = "{";
    bool first = true;
    for (const auto &[key, value] : m_fields) {
        if (!first)
            out += ',';
        first = false;
        JsonText::appendString(out, key);
        out += ':';
        JsonText::appendValue(out, value);
    }
    out += '}';
    return out;
}
