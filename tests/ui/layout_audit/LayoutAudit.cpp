// SPDX-License-Identifier: MIT
#include "LayoutAudit.h"

#include <QDir>
#include <QPainter>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScreen>

#include <algorithm>

namespace {

// Overlaps and overflows of a pixel or less are rounding, not faults.
constexpr qreal kSlack = 1.0;
// Gaps up to this wide beside a text are spacing and margins, not room.
constexpr qreal kSpacing = 16.0;

// Both sides of the shared area must exceed the slack, so two long rows that touch along a strip
// 200 px wide and 1 px high do not count. Disjoint rectangles intersect to an empty one and give
// false.
bool overlapsBeyondSlack(const QRectF &a, const QRectF &b)
{
    const QRectF both = a.intersected(b);
    return both.width() > kSlack && both.height() > kSlack;
}

// Each edge is tested on its own and may stick out by the slack: an inner rectangle from 0 to 101
// still fits an outer one from 0 to 100, but one ending at 101.5 does not.
bool within(const QRectF &inner, const QRectF &outer)
{
    return inner.left() >= outer.left() - kSlack && inner.top() >= outer.top() - kSlack
           && inner.right() <= outer.right() + kSlack && inner.bottom() <= outer.bottom() + kSlack;
}

// Whole pixels keep the finding texts stable. inspect() drops repeats by comparing those texts, so
// a change of format here also changes what counts as the same finding.
QString rectText(const QRectF &r)
{
    return QStringLiteral("(%1,%2 %3x%4)")
        .arg(qRound(r.x()))
        .arg(qRound(r.y()))
        .arg(qRound(r.width()))
        .arg(qRound(r.height()));
}

QString typeName(const QObject *object)
{
    // The QML engine appends such a suffix to the class names of types extended in QML.
    // QQuickRectangle_QML_12 loses it here and its QQuick prefix below, leaving Rectangle.
    static const QRegularExpression qmlSuffix(QStringLiteral("_QML(TYPE)?_\\d+$"));
    QString name = QString::fromLatin1(object->metaObject()->className());
    name.remove(qmlSuffix);
    if (name.startsWith(QLatin1String("QQuick")))
        name = name.mid(6);
    return name;
}

// Properties are read by name because the item classes behind them are private to Qt. An unknown
// name gives an invalid QVariant, which the callers' conversions turn into 0, false, null or an
// invalid colour, so a misspelt name fails silently.
QVariant read(const QObject *object, const char *property)
{
    return object->property(property);
}

// The relation is strict: an item is not its own ancestor.
bool isAncestor(const QQuickItem *ancestor, const QQuickItem *item)
{
    return ancestor->isAncestorOf(item);
}

// Qt Quick Controls pieces that draw over the content by design: scroll
// bars and indicators float over what they scroll.
bool isScrollDecoration(const QQuickItem *item)
{
    return item->inherits("QQuickScrollBar") || item->inherits("QQuickScrollIndicator");
}

// Items put over another on purpose, each with its reason:
//  - countBadge: the unread count sits on its icon's corner.
const QStringList kOverlays{QStringLiteral("countBadge")};

// Whether the item, or one of its ancestors below `top`, is such an overlay.
bool isNamedOverlay(QQuickItem *item, const QQuickItem *top)
{
    // The item itself is tested too, but `top` is not, so an overlay that holds both items of a
    // pair does not excuse an overlap between them.
    for (QQuickItem *at = item; at && at != top; at = at->parentItem()) {
        if (kOverlays.contains(at->objectName()))
            return true;
    }
    return false;
}

} // namespace

LayoutAudit::LayoutAudit(QQuickWindow *window) : m_window(window)
{
    // Scene coordinates start at the content's top left, hence the origin. The size is read once,
    // so an audit belongs to the window size at construction, and a resized window needs a new
    // one.
    m_windowRect = QRectF(QPointF(0, 0), window->size());
}

QImage LayoutAudit::screenPixels(QQuickWindow *window)
{
    // What the display shows, not a fresh render of the scene: a renderer
    // that repaints only what it thinks changed can leave the screen
    // different from what a grab of the scene would draw.
    QScreen *screen = window->screen();
    if (!screen)
        return {};
    // Dropping alpha makes the pixels plain opaque colours that can be compared channel by
    // channel.
    QImage image = screen->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    // The ratio is measured from the grab itself: an image 1600 px wide of a window 800 wide gives
    // 2. The pixel checks multiply scene coordinates by it to find the image pixel.
    if (!image.isNull() && window->width() > 0)
        image.setDevicePixelRatio(qreal(image.width()) / window->width());
    return image;
}

QList<QObject *> LayoutAudit::openPopups(QQuickWindow *window)
{
    // A shown popup's item stands in the window's overlay, and the popup
    // owns its item. (A search of the window's QObject children misses the
    // popups of items a Repeater or Loader made.)
    QList<QObject *> open;
    const auto layers = window->contentItem()->childItems();
    for (QQuickItem *layer : layers) {
        if (!layer->inherits("QQuickOverlay"))
            continue;
        const auto items = layer->childItems();
        for (QQuickItem *item : items) {
            // This is the QObject parent, which is the popup that owns the item. The visual
            // parent, parentItem(), would be the overlay.
            QObject *popup = item->parent();
            // Visible includes popups still running their enter or exit transition. The pixel
            // checks therefore ask for "opened" as well before they judge colours.
            if (item->inherits("QQuickPopupItem") && item->isVisible() && popup && popup->inherits("QQuickPopup"))
                open.append(popup);
        }
    }
    return open;
}

// Gives an item a name a person can find: its objectName, or else its type, up to 40 characters of
// its text and the nearest named ancestor. The scene rectangle comes last and tells apart items
// that share a name.
QString LayoutAudit::describe(QQuickItem *item)
{
    QString name = item->objectName();
    if (name.isEmpty()) {
        name = typeName(item);
        const QVariant text = read(item, "text");
        if (text.isValid() && !text.toString().isEmpty())
            name += QStringLiteral(" '") + text.toString().left(40) + QLatin1Char('\'');
        // The nearest named ancestor says where an anonymous item is.
        for (QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
            if (!at->objectName().isEmpty()) {
                name += QStringLiteral(" in ") + at->objectName();
                break;
            }
        }
    }
    return name + QLatin1Char(' ') + rectText(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
}

// The kind means something only when this returns true: an empty text sets it and still returns
// false, and an item without a size leaves it untouched.
bool LayoutAudit::isContent(QQuickItem *item, Kind &kind)
{
    if (item->width() <= 0 || item->height() <= 0)
        return false;
    if (item->inherits("QQuickText")) {
        kind = Kind::Text;
        return !read(item, "text").toString().isEmpty();
    }
    // An input field counts even while empty, since its place is taken whether or not it holds
    // text.
    if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) {
        kind = Kind::Control;
        return true;
    }
    // Border images share the base class but serve as stretched frames behind other things, so
    // they fall through and are not content.
    if (item->inherits("QQuickImageBase") && !item->inherits("QQuickBorderImage")) {
        kind = Kind::Image;
        // Only an image that has loaded draws anything.
        return read(item, "status").toInt() == 1;
    }
    if (item->inherits("QQuickPaintedItem") || item->inherits("QQuickCanvasItem")) {
        kind = Kind::Painted;
        return true;
    }
    if (item->inherits("QQuickBusyIndicator")) {
        kind = Kind::Control;
        return read(item, "running").toBool();
    }
    // inherits() also matches derived types, so check boxes and other buttons are covered by the
    // first test. The label inside a control becomes a node of its own, and checkOverlaps() skips
    // that pair because one is the other's ancestor.
    if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickSlider") || item->inherits("QQuickComboBox")
        || item->inherits("QQuickSpinBox") || item->inherits("QQuickProgressBar")) {
        kind = Kind::Control;
        return true;
    }
    return false;
}

// For a text, the painted lines can be smaller or larger than the item's box, so their rectangle
// is rebuilt from padding, alignment and content size. Other kinds are taken to fill their box.
QRectF LayoutAudit::drawnRect(QQuickItem *item, Kind kind)
{
    QRectF local(0, 0, item->width(), item->height());
    if (kind == Kind::Text) {
        const qreal left = read(item, "leftPadding").toReal();
        const qreal right = read(item, "rightPadding").toReal();
        const qreal top = read(item, "topPadding").toReal();
        const qreal bottom = read(item, "bottomPadding").toReal();
        const qreal contentWidth = read(item, "contentWidth").toReal();
        const qreal contentHeight = read(item, "contentHeight").toReal();
        const qreal roomW = item->width() - left - right;
        const qreal roomH = item->height() - top - bottom;
        // The effective alignment is used because it includes layout mirroring, where a text set
        // to the left is drawn at the right.
        const int h = read(item, "effectiveHorizontalAlignment").toInt();
        const int v = read(item, "verticalAlignment").toInt();
        qreal x = left;
        if (h & Qt::AlignRight)
            x += roomW - contentWidth;
        else if (h & Qt::AlignHCenter)
            x += (roomW - contentWidth) / 2;
        qreal y = top;
        if (v & Qt::AlignBottom)
            y += roomH - contentHeight;
        else if (v & Qt::AlignVCenter)
            y += (roomH - contentHeight) / 2;
        local = QRectF(x, y, contentWidth, contentHeight);
    }
    return item->mapRectToScene(local);
}

// Walks the tree depth first and records nodes, surfaces and covers. The walk state is passed by
// value: what an item changes reaches its descendants but not its siblings, and nothing has to be
// restored on return.
void LayoutAudit::collect(QQuickItem *item, Walk walk)
{
    if (!item->isVisible())
        return;
    // Opacity multiplies down the tree: 0.5 inside 0.5 is 0.25. Below the limit the whole branch
    // is left out, as its children cannot be more opaque than it.
    walk.opacity *= item->opacity();
    if (walk.opacity <= 0.01)
        return;
    if (isScrollDecoration(item))
        return;
    // A parent is numbered before its children, and siblings follow their z order. markOccluded()
    // reads a larger number as painted later.
    const int order = ++m_order;
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));

    // From a popup's item downwards all nodes carry that item as their layer, while the page's
    // nodes keep a null one. Checks compare only nodes of the same layer, because a popup covers
    // the page by design.
    if (m_popupOfItem.contains(item))
        walk.layer = item;

    Kind kind = Kind::Text;
    if (isContent(item, kind)) {
        Node node;
        node.item = item;
        node.kind = kind;
        node.layer = walk.layer;
        // The unclipped rectangle is kept next to the clipped one: the text and bounds checks need
        // it to see how much a clip cuts off.
        node.drawn = drawnRect(item, kind);
        node.visible = walk.clip ? node.drawn.intersected(*walk.clip) : node.drawn;
        node.hardClip = walk.hardClip;
        node.scroller = walk.scroller;
        node.order = order;
        // What a clip hides entirely, such as a list row scrolled out of view, is not recorded and
        // so takes part in no check.
        if (!node.visible.isEmpty())
            m_nodes.append(node);
    }

    if (item->inherits("QQuickRectangle")) {
        const QColor fill = read(item, "color").value<QColor>();
        QObject *border = read(item, "border").value<QObject *>();
        // A rectangle with a clear fill still counts as a surface when its outline can be seen.
        const bool outlined = border && border->property("width").toReal() > 0
                              && border->property("color").value<QColor>().alphaF() > 0.02;
        const QRectF shown = walk.clip ? scene.intersected(*walk.clip) : scene;
        if ((fill.alphaF() * walk.opacity > 0.02 || outlined) && !shown.isEmpty())
            m_surfaces.append({item, shown, walk.layer});
    }

    // An opaque rectangle filling all of its parent hides what was painted
    // before it there: a page's background, a pushed screen over the
    // sections.
    if (item->inherits("QQuickRectangle") && item->parentItem() && walk.opacity >= 0.99) {
        const QColor color = read(item, "color").value<QColor>();
        QQuickItem *parent = item->parentItem();
        const QRectF parentScene = parent->mapRectToScene(QRectF(0, 0, parent->width(), parent->height()));
        // The parent must fit inside the rectangle, not the other way round, so a partial fill
        // hides nothing. The 100 px minimum keeps small filled parts, such as a button's
        // background, from becoming covers.
        if (color.alphaF() >= 0.99 && within(parentScene, scene) && parentScene.width() >= 100
            && parentScene.height() >= 100)
            m_covers.append({scene, order, walk.layer});
    }

    // The clip is applied after the item itself was recorded, because an item's clip cuts its
    // children and its own drawing, not its place in the parent. Nested clips intersect, so the
    // area can only shrink.
    if (item->clip()) {
        walk.clip = walk.clip ? walk.clip->intersected(scene) : scene;
        // A hard clip is one the user cannot scroll past. A Flickable's cut can be scrolled into
        // view, and a text's own clip is judged in checkTexts(), so neither counts here.
        if (!item->inherits("QQuickFlickable") && !item->inherits("QQuickText"))
            walk.hardClip = walk.hardClip ? walk.hardClip->intersected(scene) : scene;
        // Nothing below an empty clip is drawn.
        if (walk.clip->isEmpty())
            return;
    }
    // Set after the item's own node was recorded, so a view is not its own scroller. In nested
    // views the innermost one wins.
    if (item->inherits("QQuickFlickable"))
        walk.scroller = item;

    QList<QQuickItem *> children = item->childItems();
    // Qt Quick paints siblings by z and, where z is equal, in child order. The sort must be stable
    // to keep that second rule, or the order numbers would no longer match the painting.
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    for (QQuickItem *child : std::as_const(children))
        collect(child, walk);
}

// Must run after collect() is done, since a cover is found later than what it hides. A page
// background numbered 3 does not hide its text numbered 4, but a screen pushed over it and
// numbered 90 does, if the text's visible part lies within it.
void LayoutAudit::markOccluded()
{
    for (Node &node : m_nodes) {
        node.occluded = std::any_of(m_covers.begin(), m_covers.end(), [&](const Cover &cover) {
            return cover.layer == node.layer && cover.order > node.order && within(node.visible, cover.rect);
        });
    }
}

// Rebuilds all state on each call, so one object can audit a changing scene repeatedly. The nodes
// hold plain item pointers and are good only as long as those items live. A null `before` skips
// the dimming check.
QList<LayoutAudit::Finding> LayoutAudit::inspect(const QImage &before)
{
    m_nodes.clear();
    m_covers.clear();
    m_surfaces.clear();
    m_popupOfItem.clear();
    m_order = 0;
    bool modalOpen = false;
    const QList<QObject *> popups = openPopups(m_window);
    for (QObject *popup : popups) {
        auto *content = read(popup, "contentItem").value<QQuickItem *>();
        // The content's visual parent is the popup's own item. The map must be filled before
        // collect(), which looks items up in it to assign layers.
        if (content && content->parentItem())
            m_popupOfItem.insert(content->parentItem(), popup);
        modalOpen = modalOpen || read(popup, "modal").toBool();
    }
    collect(m_window->contentItem(), Walk{});
    markOccluded();
    // Under a modal popup the page is dimmed and out of reach; it is
    // audited on its own, without the popup.
    if (modalOpen) {
        // A null layer marks the page's nodes. They are removed only after the occlusion pass, and
        // nodes of other open popups stay.
        m_nodes.erase(std::remove_if(m_nodes.begin(), m_nodes.end(), [](const Node &n) { return !n.layer; }),
                      m_nodes.end());
    }

    QList<Finding> findings;
    checkOverlaps(findings);
    checkTexts(findings);
    checkBounds(findings);
    if (!popups.isEmpty()) {
        // Both pixel checks share one grab, so they judge the same moment. Without an open popup
        // no grab is taken.
        const QImage grab = screenPixels(m_window);
        checkPopupPaint(grab, findings);
        if (!before.isNull())
            checkPopupDim(grab, before, findings);
    }
    // One line per fault, however many screens repeat it.
    QList<Finding> unique;
    QStringList seen;
    for (const Finding &finding : std::as_const(findings)) {
        // The text includes the rounded geometry, so the same fault at another place stays a
        // separate finding. The first of equal ones is kept, in the order found.
        if (!seen.contains(finding.text)) {
            seen.append(finding.text);
            unique.append(finding);
        }
    }
    return unique;
}

// Decides whether an overlap is intended, by looking at where the two items' branches part.
// checkOverlaps() calls it only for pairs that truly overlap and are not ancestor and descendant.
bool LayoutAudit::meantToStack(const Node &a, const Node &b) const
{
    // The branches of the two items below their nearest common ancestor.
    QQuickItem *branchA = a.item;
    QQuickItem *common = a.item->parentItem();
    // Climbs from the first item until an ancestor also holds the second. branchA trails one step
    // behind and ends as the direct child of that common ancestor.
    while (common && !common->isAncestorOf(b.item)) {
        branchA = common;
        common = common->parentItem();
    }
    // Items without a common ancestor have no shared stacking to judge, so the pair is not
    // reported.
    if (!common)
        return true;
    QQuickItem *branchB = b.item;
    // This ends because `common` is known to be an ancestor of the second item.
    while (branchB->parentItem() != common)
        branchB = branchB->parentItem();
    // A z set on one of them puts it over the other on purpose (a badge on
    // an icon, a handle on a track).
    if (!qFuzzyCompare(branchA->z(), branchB->z()))
        return true;
    if (isNamedOverlay(a.item, common) || isNamedOverlay(b.item, common))
        return true;
    // A control's content is drawn over its own background.
    const QVariant background = read(common, "background");
    // A common ancestor without a background property gives an invalid value, and one with an
    // unset background a null item; neither excuses the overlap.
    if (background.isValid()) {
        auto *backgroundItem = background.value<QQuickItem *>();
        if (backgroundItem && (backgroundItem == branchA || backgroundItem == branchB))
            return true;
    }
    return false;
}

void LayoutAudit::checkOverlaps(QList<Finding> &out) const
{
    for (qsizetype i = 0; i < m_nodes.size(); ++i) {
        const Node &a = m_nodes.at(i);
        if (a.occluded)
            continue;
        // Starting after i visits each pair once and never compares a node with itself.
        for (qsizetype j = i + 1; j < m_nodes.size(); ++j) {
            const Node &b = m_nodes.at(j);
            if (b.occluded || a.layer != b.layer)
                continue;
            // Only the part inside the window can be seen to overlap. What lies beyond its edge is
            // left to checkBounds().
            const QRectF shownA = a.visible.intersected(m_windowRect);
            const QRectF shownB = b.visible.intersected(m_windowRect);
            if (!overlapsBeyondSlack(shownA, shownB))
                continue;
            if (isAncestor(a.item, b.item) || isAncestor(b.item, a.item) || meantToStack(a, b))
                continue;
            out.append({QStringLiteral("overlap: %1 and %2 cover each other by %3")
                            .arg(describe(a.item), describe(b.item), rectText(shownA.intersected(shownB))),
                        {shownA, shownB}});
        }
    }
}

// For a text in a button's icon label, with the button in a row inside a column, the walk passes
// the label and the button, notes the row, then the column, and returns the column. The first
// ancestor that is neither layout nor part of a control ends it.
QQuickItem *LayoutAudit::textContainer(QQuickItem *text)
{
    // The outermost of the layouts the text sits in, through the controls
    // and icon labels between them: what it shares its row with.
    QQuickItem *container = nullptr;
    for (QQuickItem *at = text->parentItem(); at; at = at->parentItem()) {
        if (at->inherits("QQuickLayout") || at->inherits("QQuickBasePositioner")) {
            container = at;
            continue;
        }
        QQuickItem *parent = at->parentItem();
        // The last case covers items placed directly in a control, such as its content item, which
        // may be of any type.
        const bool partOfControl = at->inherits("QQuickControl") || at->inherits("QQuickIconLabel")
                                   || (parent && parent->inherits("QQuickControl"));
        if (!partOfControl)
            break;
    }
    return container ? container : text->parentItem();
}

// Adds up the free stretches of the text's row. Everything that takes room becomes a left-right
// span, and a sweep over the sorted spans sums the gaps, on both sides of the text.
qreal LayoutAudit::roomBeside(const Node &text) const
{
    QQuickItem *container = textContainer(text.item);
    QRectF row = container->mapRectToScene(QRectF(0, 0, container->width(), container->height()));
    // Space behind a hard clip cannot be used by the text, so it is not counted as room.
    if (text.hardClip)
        row = row.intersected(*text.hardClip);
    const QRectF box = text.item->mapRectToScene(QRectF(0, 0, text.item->width(), text.item->height()));
    const qreal top = text.drawn.top();
    const qreal bottom = text.drawn.bottom();
    // The text's own box is the first span: its width is already in use and must not be counted as
    // free.
    QList<QPair<qreal, qreal>> spans{{box.left(), box.right()}};
    // What a neighbour sharing most of the text's line height takes of the row.
    const auto takeRowSpan = [&](const QRectF &neighbour) {
        const qreal shared = qMin(bottom, neighbour.bottom()) - qMax(top, neighbour.top());
        // A neighbour counts when it shares more than 40% of the lower of the two heights. For a
        // text 20 high beside an icon 40 high that means more than 8 px; a line above or below
        // shares less and takes nothing.
        if (shared <= 0.4 * qMin(bottom - top, neighbour.height()))
            return;
        const qreal left = qMax(neighbour.left(), row.left());
        const qreal right = qMin(neighbour.right(), row.right());
        // A neighbour wholly outside the row is clamped to an empty or reversed span and dropped.
        if (right > left)
            spans.append({left, right});
    };
    for (const Node &other : m_nodes) {
        if (other.item == text.item || other.layer != text.layer || other.occluded)
            continue;
        if (isAncestor(other.item, text.item) || isAncestor(text.item, other.item))
            continue;
        takeRowSpan(other.visible);
    }
    // A painted surface beside the text (a chip's pill) takes its whole
    // width, the padding round its own content included: that padding is
    // part of what the row shows, not room the text could have. A surface
    // the text lies on (a card, a row's highlight) is its background, not a
    // neighbour, and takes nothing.
    for (const Surface &surface : m_surfaces) {
        if (surface.layer != text.layer || isAncestor(surface.item, text.item) || within(box, surface.rect))
            continue;
        takeRowSpan(surface.rect);
    }
    // The sweep needs the spans ordered by their left edge.
    std::sort(spans.begin(), spans.end());
    qreal free = 0;
    qreal edge = row.left();
    for (const auto &span : std::as_const(spans)) {
        // In a row from 0 to 300 with spans 0-100 and 150-200, the gap gives 50 - 16 = 34 and the
        // tail 100 - 16 = 84, together 118. A gap of 10 gives 0, not -6, so tight spacing does not
        // eat into room elsewhere.
        if (span.first > edge)
            free += qMax<qreal>(0, span.first - edge - kSpacing);
        // The maximum matters when a span ends inside an earlier one: after 0-100, a span 20-40
        // must not pull the edge back to 40.
        edge = qMax(edge, span.second);
    }
    free += qMax<qreal>(0, row.right() - edge - kSpacing);
    return free;
}

void LayoutAudit::checkTexts(QList<Finding> &out) const
{
    for (const Node &node : m_nodes) {
        if (node.kind != Kind::Text || node.occluded)
            continue;
        QQuickItem *text = node.item;
        const QRectF box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
        // This needs the unclipped rectangle: the visible one could hide the very cut being looked
        // for. The continue keeps a text to one finding.
        if (text->clip() && !within(node.drawn, box)) {
            out.append(
                {QStringLiteral("text cut by its own clip: %1 draws %2").arg(describe(text), rectText(node.drawn)),
                 {box}});
            continue;
        }
        if (!read(text, "truncated").toBool())
            continue;
        // Even a fraction of a pixel short elides a whole syllable.
        const qreal need = text->implicitWidth() - text->width();
        if (need <= 0)
            continue;
        const qreal room = roomBeside(node);
        // Eliding is accepted when the row is full. With 118 px free, a text short of 30 is
        // reported; with 10 free it is not.
        if (room >= need) {
            out.append({QStringLiteral("text elided with room to spare: %1 cuts '%2'; it needs %3 px more, "
                                       "its row has %4 px free")
                            .arg(describe(text), read(text, "text").toString())
                            .arg(need, 0, 'f', 1)
                            .arg(qRound(room)),
                        {box}});
        }
    }
}

QRectF LayoutAudit::scrolledInto(const Node &node)
{
    // What scrolls may run past the window, or a container's clip, where
    // its view does, along the directions the view scrolls: the rest can
    // be scrolled into sight.
    QRectF shown = node.drawn;
    QQuickItem *view = node.scroller;
    if (!view)
        return shown;
    const QRectF port = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
    // Only a direction in which the content exceeds the view is cut to the view. With a view 400
    // high and taller content, an item from 380 to 450 becomes 380 to 400; if the content fits,
    // the item keeps its full extent and can still be reported.
    if (read(view, "contentHeight").toReal() > view->height() + kSlack) {
        shown.setTop(qMax(shown.top(), port.top()));
        shown.setBottom(qMin(shown.bottom(), port.bottom()));
    }
    if (read(view, "contentWidth").toReal() > view->width() + kSlack) {
        shown.setLeft(qMax(shown.left(), port.left()));
        shown.setRight(qMin(shown.right(), port.right()));
    }
    // An item scrolled fully out of view ends with its edges crossed, for example top 450 and
    // bottom 400. That is turned into an empty rectangle, which checkBounds() passes over.
    return shown.isValid() ? shown : QRectF();
}

void LayoutAudit::checkBounds(QList<Finding> &out) const
{
    for (const Node &node : m_nodes) {
        if (node.occluded)
            continue;
        const QRectF shown = scrolledInto(node);
        // What a clip cuts off is not drawn outside the window; the cut is
        // its own finding below.
        const QRectF drawn = shown.intersected(node.visible);
        if (!drawn.isEmpty() && !within(drawn, m_windowRect)) {
            out.append({QStringLiteral("outside the window: %1 draws %2 in a %3x%4 window")
                            .arg(describe(node.item), rectText(drawn))
                            .arg(m_windowRect.width())
                            .arg(m_windowRect.height()),
                        {drawn.intersected(m_windowRect)}});
            // One finding per item: the window's edge takes precedence over a clip.
            continue;
        }
        // This compares the rectangle before clipping. The clipped one already lies within the
        // hard clip and would never fail.
        if (node.hardClip && !shown.isEmpty() && !within(shown, *node.hardClip)) {
            out.append({QStringLiteral("cut by a clip: %1 draws %2, its container shows %3")
                            .arg(describe(node.item), rectText(node.drawn), rectText(*node.hardClip)),
                        {*node.hardClip}});
        }
    }
}

QList<QRectF> LayoutAudit::popupOpaqueCovers(QQuickItem *popupItem, QQuickItem *background) const
{
    // Everything in the popup that draws something of its own: the
    // background shows only between these.
    QList<QRectF> drawn;
    // A plain work list replaces recursion. The order of visits does not matter, as the result is
    // only searched for points.
    QList<QQuickItem *> pending{popupItem};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        if (!item->isVisible() || item->opacity() <= 0.01)
            continue;
        // Layer effects (a Material elevation's shadow) are no body: the
        // software scene graph does not draw them at all.
        if (item == background || item->inherits("QQuickShaderEffect") || item->inherits("QQuickShaderEffectSource"))
            continue;
        // A text paints only its lines, not the whole of its box.
        const QRectF rect = item->inherits("QQuickText")
                                ? drawnRect(item, Kind::Text)
                                : item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        // Items without this flag, such as plain layouts, draw nothing and must not hide the
        // background from the sampling. The popup's own item is left out because its box would
        // cover the entire body. The 2 px margin keeps blended edges out of the samples.
        if (item != popupItem && (item->flags() & QQuickItem::ItemHasContents)) {
            drawn.append(rect.adjusted(-2, -2, 2, 2));
        }
        pending.append(item->childItems());
    }
    return drawn;
}

// Samples the body of each open popup on a grid, leaves out points covered by content or by a
// higher popup, and compares the rest with the background's colour.
void LayoutAudit::checkPopupPaint(const QImage &grab, QList<Finding> &out) const
{
    const qreal ratio = grab.devicePixelRatio();
    for (auto it = m_popupOfItem.begin(); it != m_popupOfItem.end(); ++it) {
        QQuickItem *popupItem = it.key();
        QObject *popup = it.value();
        // A popup in transition shows mixed colours, so only fully opened ones are judged.
        if (popup->inherits("QQuickToolTip") || !read(popup, "opened").toBool())
            continue;
        auto *background = read(popup, "background").value<QQuickItem *>();
        if (!background)
            continue;
        const QColor expected = read(background, "color").value<QColor>();
        // A background without a colour property gives an invalid colour, and a translucent one
        // mixes with what is behind it; neither tells what the pixels should be.
        if (!expected.isValid() || expected.alphaF() < 0.95)
            continue;
        // Keeps the samples clear of rounded corners and the border: a radius of 8 moves each side
        // in by 11 px.
        const qreal inset = read(background, "radius").toReal() + 3;
        const QRectF body = background->mapRectToScene(QRectF(0, 0, background->width(), background->height()))
                                .adjusted(inset, inset, -inset, -inset)
                                .intersected(m_windowRect.adjusted(1, 1, -1, -1));
        const QList<QRectF> covered = popupOpaqueCovers(popupItem, background);
        // Popups above this one (a drop-down over a dialog) hide it there.
        QList<QRectF> above;
        for (auto other = m_popupOfItem.begin(); other != m_popupOfItem.end(); ++other) {
            // Another popup counts as above when its z is no lower and it comes later among the
            // children of the same parent.
            if (other.key() != popupItem && other.key()->z() >= popupItem->z() && read(other.value(), "opened").toBool()
                && other.key()->parentItem() == popupItem->parentItem()
                && other.key()->parentItem()->childItems().indexOf(other.key())
                       > popupItem->parentItem()->childItems().indexOf(popupItem))
                above.append(other.key()->mapRectToScene(QRectF(0, 0, other.key()->width(), other.key()->height())));
        }
        int sampled = 0;
        int wrong = 0;
        QColor seen;
        QRectF wrongArea;
        const qreal step = 6;
        for (qreal y = body.top(); y <= body.bottom(); y += step) {
            for (qreal x = body.left(); x <= body.right(); x += step) {
                const QPointF point(x, y);
                const auto hits = [&](const QRectF &r) { return r.contains(point); };
                if (std::any_of(covered.begin(), covered.end(), hits) || std::any_of(above.begin(), above.end(), hits))
                    continue;
                ++sampled;
                const QColor pixel = grab.pixelColor(qBound(0, int(x * ratio), grab.width() - 1),
                                                     qBound(0, int(y * ratio), grab.height() - 1));
                // The largest difference of the three channels decides. Against an expected (30,
                // 30, 30), a pixel (30, 45, 30) differs by 15 and is wrong, while 10 is still
                // tolerated.
                const int diff = qMax(qAbs(pixel.red() - expected.red()), qMax(qAbs(pixel.green() - expected.green()),
                                                                               qAbs(pixel.blue() - expected.blue())));
                if (diff > 10) {
                    ++wrong;
                    if (!seen.isValid())
                        seen = pixel;
                    wrongArea = wrongArea.united(QRectF(point, QSizeF(step, step)));
                }
            }
        }
        // Fewer than 6 points are too few to judge. The division is a whole-number one: of 121
        // points, 13 must be wrong, while of 6 to 9 a single one is enough.
        if (sampled >= 6 && wrong > sampled / 10) {
            out.append(
                {QStringLiteral("popup body not painted: %1 (%2) shows %3 of %4 points of its body in other "
                                "colours (e.g. %5) instead of its background %6, in %7")
                     .arg(popup->objectName().isEmpty() ? typeName(popup) : popup->objectName(), describe(popupItem))
                     .arg(wrong)
                     .arg(sampled)
                     .arg(seen.name(), expected.name(), rectText(wrongArea)),
                 {wrongArea}});
        }
    }
}

void LayoutAudit::checkPopupDim(const QImage &grab, const QImage &before, QList<Finding> &out) const
{
    // Points are compared at the same pixel position in both images, which means nothing if the
    // sizes differ.
    if (before.size() != grab.size())
        return;
    const qreal ratio = grab.devicePixelRatio();
    QList<QRectF> popupRects;
    // All open popups are left out of the sampling, not only the modal one, since each changes the
    // pixels it covers. The margin of 4 px also leaves out their edges.
    for (auto it = m_popupOfItem.begin(); it != m_popupOfItem.end(); ++it)
        popupRects.append(
            it.key()->mapRectToScene(QRectF(0, 0, it.key()->width(), it.key()->height())).adjusted(-4, -4, 4, 4));
    for (auto it = m_popupOfItem.begin(); it != m_popupOfItem.end(); ++it) {
        QObject *popup = it.value();
        // A modal popup may be set not to dim, and during its transition the dimming is not
        // complete yet.
        if (!read(popup, "modal").toBool() || !read(popup, "dim").toBool() || !read(popup, "opened").toBool())
            continue;
        int sampled = 0;
        int bright = 0;
        QRectF brightArea;
        const qreal step = 12;
        for (qreal y = 3; y < m_windowRect.height() - 3; y += step) {
            for (qreal x = 3; x < m_windowRect.width() - 3; x += step) {
                const QPointF point(x, y);
                if (std::any_of(popupRects.begin(), popupRects.end(),
                                [&](const QRectF &r) { return r.contains(point); }))
                    continue;
                const QPoint pixel(int(x * ratio), int(y * ratio));
                const QColor was = before.pixelColor(pixel);
                if (was.lightness() < 24)
                    continue; // black stays black under a dim
                ++sampled;
                const QColor now = grab.pixelColor(pixel);
                const int diff = qMax(qAbs(now.red() - was.red()),
                                      qMax(qAbs(now.green() - was.green()), qAbs(now.blue() - was.blue())));
                // A change of at most 2 in every channel counts as none.
                if (diff <= 2) {
                    ++bright;
                    brightArea = brightArea.united(QRectF(point, QSizeF(step, step)));
                }
            }
        }
        // More than a twentieth must be unchanged: of 400 points, at least 21. If the page was
        // dark throughout, nothing is sampled and nothing reported.
        if (sampled > 0 && bright > sampled / 20) {
            out.append({QStringLiteral("page not dimmed under a modal popup: %1 leaves %2 of %3 points beside it as "
                                       "bright as before, in %4")
                            .arg(popup->objectName().isEmpty() ? typeName(popup) : popup->objectName())
                            .arg(bright)
                            .arg(sampled)
                            .arg(rectText(brightArea)),
                        {brightArea}});
        }
    }
}

// Takes a new grab, so it should be called while the window still shows what inspect() saw.
// Returns the path written, or an empty string when the grab or the saving fails.
QString LayoutAudit::savePicture(const QList<Finding> &findings, const QString &folder, const QString &name) const
{
    QImage image = screenPixels(m_window);
    if (image.isNull())
        return {};
    const qreal ratio = image.devicePixelRatio();
    image = image.convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QList<QColor> colours{Qt::red, Qt::magenta, QColor(255, 140, 0), Qt::blue};
    int index = 0;
    for (const Finding &finding : findings) {
        // All rectangles of one finding share a colour, so an overlapping pair can be recognised.
        // The colours repeat from the fifth finding on.
        painter.setPen(QPen(colours.at(index++ % colours.size()), 2 * ratio));
        for (const QRectF &rect : finding.rects) {
            painter.drawRect(QRectF(rect.topLeft() * ratio, rect.size() * ratio));
        }
    }
    painter.end();
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]+"));
    QString file = name;
    // Each run of other characters becomes one dash, so "main page/dark" is saved as
    // main-page-dark.png. A slash left in would point to a subfolder.
    file.replace(unsafe, QStringLiteral("-"));
    const QString path = QDir(folder).filePath(file + QStringLiteral(".png"));
    return image.save(path) ? path : QString();
}
