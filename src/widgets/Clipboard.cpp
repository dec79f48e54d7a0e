// SPDX-License-Identifier: MIT
#include "Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

bool Clipboard::setText(const QString &text) const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    return true;
}

QString Clipboard::text() const
{
    // Without a clipboard the result is an empty text, which a caller cannot tell from a clipboard
    // that holds no text.
    QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}
