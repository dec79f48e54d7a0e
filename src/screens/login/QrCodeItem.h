// SPDX-License-Identifier: MIT
#pragma once

#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

// Draws `text` as a QR code, dark modules on white with the standard quiet
// zone, scaled to the largest whole-pixel module size that fits the item
// and centred: `QrCodeItem { text: session.link; width: 240; height: 240 }`.
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Modules per side without the quiet zone; 0 without text.
    Q_PROPERTY(int moduleCount READ moduleCount NOTIFY textChanged)

public:
    static constexpr int QuietZone = 4;

    explicit QrCodeItem(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    int moduleCount() const { return m_size; }
    // Whether the module at (x, y) is dark; false outside the code.
    bool isDark(int x, int y) const;

    void paint(QPainter *painter) override;

signals:
    void textChanged();

private:
    QString m_text;
    int m_size = 0;
    std::vector<bool> m_modules;
};
