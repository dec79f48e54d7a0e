// SPDX-License-Identifier: MIT
#include "CountryFlag.h"

#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

CountryFlag::CountryFlag(QQuickItem *parent) : QQuickPaintedItem(parent), m_placeholderColor(0x8E, 0x8E, 0x9E, 0x66)
{
    setImplicitSize(kWidth, kHeight);
    setAntialiasing(true);
}

void CountryFlag::setCode(const QString &code)
{
    if (code == m_code)
        return;
    m_code = code;
    // Must come before the signal: known is notified by codeChanged too and reads m_image.
    m_image = flagImage(code);
    emit codeChanged();
    update();
}

void CountryFlag::setPlaceholderColor(const QColor &color)
{
    if (color == m_placeholderColor)
        return;
    m_placeholderColor = color;
    emit placeholderColorChanged();
    update();
}

void CountryFlag::paint(QPainter *painter)
{
    const QRectF area(QPointF(0, 0), size());
    QPainterPath outline;
    outline.addRoundedRect(area, kCornerRadius, kCornerRadius);
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (m_image.isNull()) {
        painter->fillPath(outline, m_placeholderColor);
    } else {
        painter->setClipPath(outline);
        painter->drawImage(area, m_image);
    }
    painter->restore();
}

QString CountryFlag::resourcePath(const QString &code)
{
    static const QRegularExpression alpha2(QStringLiteral("^[A-Za-z]{2}$"));
    if (!alpha2.match(code).hasMatch())
        return {};
    // Upper-casing gives "de" and "DE" one path, and so one cache entry.
    return QStringLiteral(":/flags/") + code.toUpper() + QStringLiteral(".png");
}

QImage CountryFlag::flagImage(const QString &code)
{
    const QString path = resourcePath(code);
    if (path.isEmpty())
        return {};
    // Location lists show the same few dozen flags over and over.
    static QHash<QString, QImage> cache;
    const auto cached = cache.constFind(path);
    if (cached != cache.constEnd())
        return *cached;
    // Read as PNG by name: left to guess, QImageReader would first load every
    // image format plugin of the system to ask each whether it reads PNG.
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    cache.insert(path, image);
    return image;
}
