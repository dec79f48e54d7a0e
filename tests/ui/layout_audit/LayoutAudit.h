// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

class QObject;
class QQuickItem;
class QQuickWindow;

// Looks at what a window shows, the way a person would notice it is wrong,
// and names each fault with the items involved:
//  - two content items (texts, images, controls, painted items) that cover
//    each other although nothing says they are meant to stack;
//  - an open popup whose body shows something other than its own
//    background colour (the page beneath shining through), and a modal
//    popup that leaves part of the page beside it undimmed;
//  - a text elided or cut while its row has room for the whole of it
//    (room: what its row leaves free of content and painted surfaces,
//    beyond the usual spacing);
//  - content drawn outside the window, or cut by a container's clip.
// Geometry comes from the live item tree; paint from a grab of the window.
class LayoutAudit {
public:
    struct Finding {
        QString text;
        QList<QRectF> rects; // scene rectangles to outline in the picture
    };

    explicit LayoutAudit(QQuickWindow *window);

    // Every fault the window shows now. `before` is a grab taken just before
    // the open popups opened (for the dimming check), or a null image.
    QList<Finding> inspect(const QImage &before = {});

    // Saves the window with the findings outlined as <folder>/<name>.png;
    // the file's path, or empty when it could not be written.
    QString savePicture(const QList<Finding> &findings, const QString &folder, const QString &name) const;

    // The open popups (dialogs, sheets, menus, drop-downs), by their
    // QObject; tooltips and snackbars included.
    static QList<QObject *> openPopups(QQuickWindow *window);

    // The window's pixels as the display shows them.
    static QImage screenPixels(QQuickWindow *window);

    // "objectName" or "Type 'text'", with the scene rectangle.
    static QString describe(QQuickItem *item);

private:
    enum class Kind { Text, Image, Control, Painted };

    struct Node {
        QQuickItem *item = nullptr;
        Kind kind = Kind::Text;
        QQuickItem *layer = nullptr;    // the popup item it belongs to, or null for the page
        QRectF drawn;                   // scene rectangle of what it paints
        QRectF visible;                 // drawn, cut by the clipping ancestors
        std::optional<QRectF> hardClip; // the clip of non-scrolling containers only
        QQuickItem *scroller = nullptr; // the innermost Flickable it scrolls in
        int order = 0;                  // paint order over the whole window
        bool occluded = false;
    };

    struct Walk {
        QQuickItem *layer = nullptr;
        // The clip rectangles, when a clipping ancestor sets one (an empty
        // one hides everything below it).
        std::optional<QRectF> clip;
        std::optional<QRectF> hardClip;
        QQuickItem *scroller = nullptr;
        qreal opacity = 1.0;
    };

    void collect(QQuickItem *item, Walk walk);
    void markOccluded();
    void checkOverlaps(QList<Finding> &out) const;
    void checkTexts(QList<Finding> &out) const;
    void checkBounds(QList<Finding> &out) const;
    void checkPopupPaint(const QImage &grab, QList<Finding> &out) const;
    void checkPopupDim(const QImage &grab, const QImage &before, QList<Finding> &out) const;

    static QRectF scrolledInto(const Node &node);
    bool meantToStack(const Node &a, const Node &b) const;
    qreal roomBeside(const Node &text) const;
    static QQuickItem *textContainer(QQuickItem *text);
    static bool isContent(QQuickItem *item, Kind &kind);
    static QRectF drawnRect(QQuickItem *item, Kind kind);
    QList<QRectF> popupOpaqueCovers(QQuickItem *popupItem, QQuickItem *background) const;

    QQuickWindow *m_window;
    QRectF m_windowRect;
    QList<Node> m_nodes;
    // Surfaces that hide what was painted before them: an opaque rectangle
    // covering all of its parent (a page's or a pushed screen's background).
    struct Cover {
        QRectF rect;
        int order;
        QQuickItem *layer;
    };
    QList<Cover> m_covers;
    // Rectangles that paint something (a fill or an outline): what a text
    // shares its row with besides content.
    struct Surface {
        QQuickItem *item;
        QRectF rect; // scene rectangle, cut by the clipping ancestors
        QQuickItem *layer;
    };
    QList<Surface> m_surfaces;
    QHash<QQuickItem *, QObject *> m_popupOfItem;
    int m_order = 0;
};
