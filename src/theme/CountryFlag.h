// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The flag of an exit country in the location lists: `CountryFlag { code: "de" }`.
// 26 × 18 with corners of radius 3, from the ISO flag set bundled at build
// time under :/flags/<CODE>.png. A code without a flag shows a neutral plate.
class CountryFlag : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    // False while the neutral plate stands in for a flag.
    Q_PROPERTY(bool known READ known NOTIFY codeChanged)
    Q_PROPERTY(QColor placeholderColor READ placeholderColor WRITE setPlaceholderColor NOTIFY placeholderColorChanged)

public:
    static constexpr qreal kWidth = 26;
    static constexpr qreal kHeight = 18;
    static constexpr qreal kCornerRadius = 3;

    explicit CountryFlag(QQuickItem *parent = nullptr);

    QString code() const { return m_code; }
    void setCode(const QString &code);
    bool known() const { return !m_image.isNull(); }

    QColor placeholderColor() const { return m_placeholderColor; }
    void setPlaceholderColor(const QColor &color);

    void paint(QPainter *painter) override;

    // The resource holding the flag of an ISO 3166-1 alpha-2 code (any case);
    // empty for anything that is not two ASCII letters.
    static QString resourcePath(const QString &code);
    // The flag image of code, or a null image when the set has none.
    static QImage flagImage(const QString &code);

signals:
    void codeChanged();
    void placeholderColorChanged();

private:
    QString m_code;
    QImage m_image;
    QColor m_placeholderColor;
};
