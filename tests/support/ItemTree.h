// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QQmlProperty>
#include <QQuickItem>
#include <QString>

// Every item called `name` below `root` in the visual tree, in tree order.
// Items made by Loaders and Repeaters are not always QObject children of
// the window, so a QObject search can miss them; this walk cannot.
inline void collectItems(QQuickItem *root, const QString &name, QList<QQuickItem *> &found)
{
    if (root->objectName() == name)
        found.append(root);
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        collectItems(child, name, found);
}

// The first visible item called `name` below `root`; the first of them when
// none is visible (a test may wait for it to show), null when there is none.
inline QQuickItem *findItemPreferringVisible(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> items;
    collectItems(root, name, items);
    for (QQuickItem *candidate : std::as_const(items)) {
        if (candidate->isVisible())
            return candidate;
    }
    return items.isEmpty() ? nullptr : items.first();
}

// A QML property of the item, or an invalid QVariant when there is no item.
inline QVariant readItemProperty(QQuickItem *item, const char *property)
{
    return item ? QQmlProperty::read(item, QString::fromLatin1(property)) : QVariant();
}
