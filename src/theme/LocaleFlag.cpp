// SPDX-License-Identifier: MIT
#include "LocaleFlag.h"

#include "FlagPainter.h"

#include <QPainter>
#include <QPainterPath>

// Shows a language's flag as a Qt Quick item: a changed code is stored and schedules a repaint,
// which hands the drawing to FlagPainter.
LocaleFlag::LocaleFlag(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setImplicitSize(kWidth, kHeight);
    setAntialiasing(true);
}

void LocaleFlag::setLanguageCode(const QString &code)
{
    if (code == m_languageCode)
        return;
    m_languageCode = code;
    emit languageCodeChanged();
    update();
}

void LocaleFlag::paint(QPainter *painter)
{
    const QSizeF area = size();
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(0, 0), area), kCornerRadius, kCornerRadius);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // FlagPainter fills the full rectangle, so the clip has to be in place first to round the
    // corners.
    painter->setClipPath(outline);
    FlagPainter::paint(*painter, area, m_languageCode);
    painter->restore();
}
