/*
 * Paints one page scaled into the widget, with search hits and strokes over it. The setters store
 * state and ask for a repaint. pageRect() works out the page's place afresh from the current view
 * size, and both painting and pagePoint() use it, so marks and taps agree after a resize.
 */
#include "readers/ReaderContentView.h"

#include <QPainter>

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
    // Hits and strokes belong to the page before, so set them after this call, not ahead of it.
    m_Hits.clear();
    m_Strokes = {};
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

QRectF ReaderContentView::pageRect() const
{
    if (m_Points.isEmpty())
        return {};
    QSizeF fitted = m_Points;
    // A 600 by 800 page in a 1000 by 400 view becomes 300 by 400, placed at x 350, y 0.
    fitted.scale(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

std::optional<QPointF> ReaderContentView::pagePoint(const QPointF& viewPoint) const
{
    const QRectF r = pageRect();
    // The empty test also keeps the divisions below from dividing by zero.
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
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 200, 0, 110));
    for (const QRectF& hit : m_Hits)
        p.drawRect(QRectF(r.x() + hit.x() * r.width(), r.y() + hit.y() * r.height(), hit.width() * r.width(),
                          hit.height() * r.height()));
    if (!m_Strokes.strokes.isEmpty() && !m_Strokes.imageSize.isEmpty()) {
        p.save();
        p.translate(r.topLeft());
        // Strokes use imageSize coordinates: with an image 1200 wide on a page drawn 300 wide, x
        // 400 lands 100 from the page's left edge.
        p.scale(r.width() / m_Strokes.imageSize.width(), r.height() / m_Strokes.imageSize.height());
        for (const CDrawingStroke& s : m_Strokes.strokes)
            CDrawingCanvas::paintStroke(p, s);
        p.restore();
    }
}
