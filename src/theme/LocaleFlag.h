// SPDX-License-Identifier: MIT
#pragma once

#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The flag of a UI language in the language picker, drawn by FlagPainter:
// 28 × 19.6 with corners of radius 3. Redrawn only when the code changes.
class LocaleFlag : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString languageCode READ languageCode WRITE setLanguageCode NOTIFY languageCodeChanged)

public:
    static constexpr qreal kWidth = 28;
    static constexpr qreal kHeight = 19.6;
    static constexpr qreal kCornerRadius = 3;

    explicit LocaleFlag(QQuickItem *parent = nullptr);

    QString languageCode() const { return m_languageCode; }
    void setLanguageCode(const QString &code);

    void paint(QPainter *painter) override;

signals:
    void languageCodeChanged();

private:
    QString m_languageCode;
};
