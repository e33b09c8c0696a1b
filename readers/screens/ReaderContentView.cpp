/*
 * Shows one page picture with zoom, panning and overlays. The geometry has one source: fittedSize
 * scales the page into the content area, and pageRect adds the zoom and offset. Painting, hit
 * testing and the visible part all derive from pageRect, so overlays kept in page fractions follow
 * each zoom and pan. Changes to zoom or offset go through clampOffset, and zoomChanged tells
 * listeners that the part in view is different.
 */
#include "readers/screens/ReaderContentView.h"

#include "media/screens/CDrawingCanvas.h"

#include <QPainter>
#include <QTimer>

ReaderContentView::ReaderContentView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("readerContentView"));
    setFocusPolicy(Qt::StrongFocus);
}

void ReaderContentView::showPage(int page, const QSizeF& pagePoints, const QImage& image)
{
    m_Page = page;
    m_Points = pagePoints;
    m_Image = image;
    // Hits and strokes belong to the page before, so they go before the new page is painted.
    m_Hits.clear();
    m_Strokes = {};
    zoomReset();
    update();
}

void ReaderContentView::setBusy(bool busy)
{
    if (busy == m_Busy)
        return;
    m_Busy = busy;
    // The timer is made on the first busy spell and reused. Twelve steps of 80 ms make one turn in
    // 960 ms.
    if (!m_BusyTimer) {
        m_BusyTimer = new QTimer(this);
        m_BusyTimer->setInterval(80);
        connect(m_BusyTimer, &QTimer::timeout, this, [this] {
            m_BusyTurn = (m_BusyTurn + 1) % 12;
            update();
        });
    }
    if (busy)
        m_BusyTimer->start();
    else
        m_BusyTimer->stop();
    update();
}

void ReaderContentView::setImage(const QImage& image)
{
    m_Image = image;
    update();
}

void ReaderContentView::setSearchKey(const QList<QRectF>& hits)
{
    m_Hits = hits;
    update();
}

void ReaderContentView::changeAnnotationsAndRefresh(const ReaderPageStrokes& strokes)
{
    m_Strokes = strokes;
    update();
}

QSizeF ReaderContentView::fittedSize() const
{
    if (m_Points.isEmpty())
        return {};
    const QSizeF area = contentArea().size();
    if (area.isEmpty())
        return {};
    // A 600 x 800 page in a 300 x 600 area becomes 300 x 400. A page smaller than the area is
    // enlarged in the same way.
    QSizeF fitted = m_Points;
    fitted.scale(area, Qt::KeepAspectRatio);
    return fitted;
}

QRectF ReaderContentView::contentArea() const
{
    return QRectF(rect()).marginsRemoved(QMarginsF(m_Insets));
}

void ReaderContentView::setContentInsets(const QMargins& insets)
{
    if (insets == m_Insets)
        return;
    m_Insets = insets;
    // Another area fits the page anew.
    zoomReset();
    update();
}

QRectF ReaderContentView::pageRect() const
{
    const QSizeF shown = fittedSize() * m_Zoom;
    if (shown.isEmpty())
        return {};
    // Smaller than the area: centred in it; larger: where the finger moved
    // it, each edge able to reach the area's edge.
    const QRectF area = contentArea();
    // Each axis is decided alone, so a zoomed page can be centred vertically while it scrolls
    // sideways.
    const qreal x = shown.width() <= area.width() ? area.x() + (area.width() - shown.width()) / 2
                                                  : area.x() - m_Offset.x();
    const qreal y = shown.height() <= area.height() ? area.y() + (area.height() - shown.height()) / 2
                                                    : area.y() - m_Offset.y();
    return QRectF(QPointF(x, y), shown);
}

void ReaderContentView::clampOffset()
{
    const QSizeF shown = fittedSize() * m_Zoom;
    const QSizeF area = contentArea().size();
    // A page 450 wide in an area 300 wide may be offset by 0 to 150. When the page fits, the upper
    // limit is 0 and the offset vanishes.
    m_Offset.setX(qBound(0.0, m_Offset.x(), qMax(0.0, shown.width() - area.width())));
    m_Offset.setY(qBound(0.0, m_Offset.y(), qMax(0.0, shown.height() - area.height())));
}

void ReaderContentView::setZoom(double zoom, std::optional<QPointF> anchor)
{
    // Because of this limit, steps up from the fit give 1.5, 2.25, 3.375 and then 4, while steps
    // down from 4 give about 2.67, 1.78, 1.19 and 1, so the two ways do not meet the same scales.
    zoom = qBound(1.0, zoom, kMaxZoom);
    // Steps that land within a hair of the fit are the fit.
    if (zoom < 1.0 + 1e-6)
        zoom = 1.0;
    if (qFuzzyCompare(zoom, m_Zoom) || m_Points.isEmpty())
        return;
    const QPointF at = anchor.value_or(QPointF(width() / 2.0, height() / 2.0));
    const QRectF before = pageRect();
    if (before.isEmpty())
        return;
    // The anchor as a fraction of the page, taken before m_Zoom changes. For a page 300 wide at x
    // 0 and an anchor at 100 it is 1/3. At zoom 1.5 the page is 450 wide, the offset becomes 150 -
    // 100 = 50, and the same third is again at 100.
    const QPointF part((at.x() - before.x()) / before.width(), (at.y() - before.y()) / before.height());
    m_Zoom = zoom;
    const QSizeF shown = fittedSize() * m_Zoom;
    const QPointF origin = contentArea().topLeft();
    m_Offset = QPointF(part.x() * shown.width() - (at.x() - origin.x()),
                       part.y() * shown.height() - (at.y() - origin.y()));
    // Near the page's edges the limits win over the anchor, so the place under it may shift.
    clampOffset();
    // Between two zoomed scales the old tile stays, stretched with the page, until setZoomTile
    // replaces it.
    if (!isZoomed()) {
        m_Tile = {};
        m_TilePart = {};
    }
    update();
    Q_EMIT zoomChanged();
}

void ReaderContentView::zoomIncrement(std::optional<QPointF> anchor)
{
    setZoom(m_Zoom * kZoomStep, anchor);
}

void ReaderContentView::zoomDecrement(std::optional<QPointF> anchor)
{
    setZoom(m_Zoom / kZoomStep, anchor);
}

void ReaderContentView::zoomReset()
{
    setZoom(1.0, std::nullopt);
    m_Offset = {};
}

void ReaderContentView::panBy(const QPointF& delta)
{
    if (!isZoomed())
        return;
    const QPointF before = m_Offset;
    // The offset is the area's place in the page, so moving the page right makes it smaller.
    m_Offset -= delta;
    clampOffset();
    if (m_Offset == before)
        return;
    update();
    Q_EMIT zoomChanged();
}

QRectF ReaderContentView::visiblePageRect() const
{
    const QRectF r = pageRect();
    if (r.isEmpty())
        return {};
    // Cut by the whole widget, not the content area, so parts of the page under the insets count
    // as seen.
    const QRectF seen = r.intersected(QRectF(rect()));
    return QRectF((seen.x() - r.x()) / r.width(), (seen.y() - r.y()) / r.height(), seen.width() / r.width(),
                  seen.height() / r.height());
}

void ReaderContentView::setZoomTile(const QImage& image, const QRectF& part)
{
    // A tile that arrives after the zoom has ended is dropped here, or it would cover the fitted
    // picture.
    if (!isZoomed())
        return;
    m_Tile = image;
    m_TilePart = part;
    update();
}

void ReaderContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Another size fits the page anew.
    zoomReset();
}

std::optional<QPointF> ReaderContentView::pagePoint(const QPointF& viewPoint) const
{
    const QRectF r = pageRect();
    if (r.isEmpty() || !r.contains(viewPoint))
        return std::nullopt;
    return QPointF((viewPoint.x() - r.x()) / r.width(), (viewPoint.y() - r.y()) / r.height());
}

void ReaderContentView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A grey backdrop sets the white page off.
    p.fillRect(rect(), QColor(0xd6, 0xd6, 0xd6));
    const QRectF r = pageRect();
    if (r.isEmpty())
        return;
    p.fillRect(r.translated(2, 2), QColor(0, 0, 0, 40));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(r, Qt::white);
    if (!m_Image.isNull())
        p.drawImage(r, m_Image);
    // Order matters from here: the tile covers the coarser picture, and the hits, strokes and busy
    // mark go on top of it.
    if (!m_Tile.isNull())
        p.drawImage(QRectF(r.x() + m_TilePart.x() * r.width(), r.y() + m_TilePart.y() * r.height(),
                           m_TilePart.width() * r.width(), m_TilePart.height() * r.height()),
                    m_Tile);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 200, 0, 110));
    for (const QRectF& hit : m_Hits)
        p.drawRect(QRectF(r.x() + hit.x() * r.width(), r.y() + hit.y() * r.height(), hit.width() * r.width(),
                          hit.height() * r.height()));
    if (!m_Strokes.strokes.isEmpty() && !m_Strokes.imageSize.isEmpty()) {
        p.save();
        p.translate(r.topLeft());
        // Strokes are in pixels of imageSize. With an image 800 wide on a page shown 300 wide, x
        // 400 lands 150 from the page's left edge.
        p.scale(r.width() / m_Strokes.imageSize.width(), r.height() / m_Strokes.imageSize.height());
        for (const CDrawingStroke& s : m_Strokes.strokes)
            CDrawingCanvas::paintStroke(p, s);
        p.restore();
    }
    if (m_Busy) {
        // Twelve spokes around the page's middle, the lead one darkest.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(r.center());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(QPointF(0, 0), 30, 30);
        for (int i = 0; i < 12; ++i) {
            // Adding 12 keeps the remainder from going negative. At turn 2, spoke 2 has age 0 and
            // alpha 255, while spoke 3 has age 11 and alpha 68.
            const int age = (m_BusyTurn - i + 12) % 12;
            p.save();
            p.rotate(i * 30.0);
            p.setBrush(QColor(60, 60, 60, 255 - age * 17));
            p.drawRoundedRect(QRectF(-2.5, -22, 5, 10), 2.5, 2.5);
            p.restore();
        }
        p.restore();
    }
}
