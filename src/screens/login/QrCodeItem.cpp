// SPDX-License-Identifier: MIT
#include "QrCodeItem.h"

#include <qrcodegen.hpp>

#include <QPainter>

#include <cmath>

// Encodes the text once, when it changes, into a row-major grid of modules, and paints from that
// grid on each repaint. m_size and m_modules change together: a size of 0 goes with an empty grid
// and means a plain white item.
QrCodeItem::QrCodeItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
}

void QrCodeItem::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The old code is dropped first, so an empty text leaves nothing to draw.
    m_modules.clear();
    m_size = 0;
    if (!text.isEmpty()) {
        try {
            const QByteArray utf8 = text.toUtf8();
            const qrcodegen::QrCode code =
                qrcodegen::QrCode::encodeText(utf8.constData(), qrcodegen::QrCode::Ecc::MEDIUM);
            m_size = code.getSize();
            m_modules.resize(std::size_t(m_size) * std::size_t(m_size));
            for (int y = 0; y < m_size; ++y) {
                for (int x = 0; x < m_size; ++x)
                    m_modules[std::size_t(y) * std::size_t(m_size) + std::size_t(x)] = code.getModule(x, y);
            }
        } catch (const qrcodegen::data_too_long &) {
            // More than a QR code holds: nothing is drawn rather than a wrong code.
            m_size = 0;
            m_modules.clear();
        }
    }
    // Emitted even when the text was too long, since moduleCount shares this signal and has then
    // become 0.
    emit textChanged();
    update();
}

bool QrCodeItem::isDark(int x, int y) const
{
    // The bounds check must come first: an x past the edge would otherwise read a module of the
    // next row.
    if (x < 0 || y < 0 || x >= m_size || y >= m_size)
        return false;
    return m_modules[std::size_t(y) * std::size_t(m_size) + std::size_t(x)];
}

void QrCodeItem::paint(QPainter *painter)
{
    // White covers the whole item, which also supplies the quiet zone and the margins left by
    // rounding.
    painter->fillRect(boundingRect(), Qt::white);
    if (m_size == 0)
        return;
    const int side = int(std::min(width(), height()));
    const int span = m_size + 2 * QuietZone;
    // Whole pixels per module keep the edges sharp for the scanning camera.
    const int module = std::max(1, side / span);
    // With 25 modules in a 240-pixel square, span is 33 and module 7, so 231 pixels are drawn;
    // left is 4 + 28 = 32. An item smaller than span still gets one pixel per module, so the code
    // then exceeds its bounds.
    const int drawn = module * span;
    const int left = int((width() - drawn) / 2) + module * QuietZone;
    const int top = int((height() - drawn) / 2) + module * QuietZone;
    for (int y = 0; y < m_size; ++y) {
        for (int x = 0; x < m_size; ++x) {
            if (isDark(x, y))
                painter->fillRect(left + x * module, top + y * module, module, module, Qt::black);
        }
    }
}
