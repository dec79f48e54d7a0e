// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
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
