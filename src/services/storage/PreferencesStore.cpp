// SPDX-License-Identifier: MIT
#include "PreferencesStore.h"

// QSettings' INI backend hands every scalar back as text, so each typed read
// accepts both the native kind and its text form.

std::optional<QString> PreferencesStore::string(const QString &key) const
{
    // A key the store cannot find yields an invalid variant. The other typed reads need no
    // separate check for it, because its type id matches none of their branches and they end at
    // nullopt.
    const QVariant v = value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    // Only text qualifies: a variant holding the integer 5 reads as absent, while one holding the
    // text "5" is returned.
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return std::nullopt;
}

std::optional<bool> PreferencesStore::boolean(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        // The match is exact and case-sensitive, so "True" or "1" reads as absent rather than as
        // false.
        if (s == QLatin1String("true"))
            return true;
        if (s == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<qint64> PreferencesStore::integer(const QString &key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    // Double is not in this list: a stored 3.0 reads as absent here instead of being truncated,
    // though number() accepts it.
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::QString: {
        bool ok = false;
        // A failed conversion returns 0, the same as a stored "0", so ok has to decide. "42" gives
        // 42; "4.5" and empty text give nullopt.
        const qint64 n = v.toString().toLongLong(&ok);
        if (ok)
            return n;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> PreferencesStore::number(const QString &key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double n = v.toString().toDouble(&ok);
        if (ok)
            return n;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QStringList> PreferencesStore::stringList(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList out;
        for (const QVariant &item : v.toList()) {
            // One element that is not text discards the whole list, so a caller never gets a
            // shortened one: ["a", 5] gives nullopt, not ["a"].
            if (item.typeId() != QMetaType::QString)
                return std::nullopt;
            out << item.toString();
        }
        return out;
    }
    // QSettings stores a one-element list as a plain string.
    if (v.typeId() == QMetaType::QString)
        return QStringList{v.toString()};
    return std::nullopt;
}
