/*
 * Draws a grid of cells on one plain child widget and turns its mouse events into callbacks. The
 * owner supplies count and fill; painting asks fill for a cell the first time it comes into view
 * and keeps the result in m_Cells until a reload clears it. Pictures that come later enter through
 * showImage, which repaints that cell alone. Cell places follow from the viewport width and the
 * cell size, and painting, hit testing and centring share them through cellRect.
 */
#include "readers/screens/ReaderThumbsView.h"

#include "appearance/CSkinManager.h"
#include "readers/screens/ReaderMainToolbar.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

ReaderThumbsView::ReaderThumbsView(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("readerThumbsView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    m_Grid = new QWidget;
    m_Grid->setObjectName(QStringLiteral("readerThumbsGrid"));
    // m_Grid is a plain QWidget, so its painting and mouse handling are done in eventFilter.
    m_Grid->installEventFilter(this);
    setWidget(m_Grid);
    // The page's background shows behind the pictures and their numbers
    // (setWidget turns the grid's own fill on).
    m_Grid->setAutoFillBackground(false);
    m_LongPress.setSingleShot(true);
    m_LongPress.setInterval(500);
    connect(&m_LongPress, &QTimer::timeout, this, [this] {
        // A press held long enough is no click any more.
        const int index = m_PressIndex;
        m_Pressed = false;
        if (index >= 0 && didPress)
            didPress(index);
    });
}

void ReaderThumbsView::setThumbSize(const QSize& size)
{
    m_ThumbSize = size;
    relayout();
}

int ReaderThumbsView::columns() const
{
    return qMax(1, viewport()->width() / m_ThumbSize.width());
}

QRect ReaderThumbsView::cellRect(int index) const
{
    const int cols = columns();
    // The space left over is shared among cols + 1 gaps. With a viewport 500 wide and cells of 160
    // there are 3 columns and gaps of 20 / 4 = 5, so index 4 lies at x = 5 + 165 = 170, y = 160.
    const int gap = (viewport()->width() - cols * m_ThumbSize.width()) / (cols + 1);
    return QRect(gap + (index % cols) * (m_ThumbSize.width() + gap), (index / cols) * m_ThumbSize.height(),
                 m_ThumbSize.width(), m_ThumbSize.height());
}

int ReaderThumbsView::indexAt(const QPoint& gridPoint) const
{
    const int n = count ? count() : 0;
    const int row = gridPoint.y() / m_ThumbSize.height();
    const int first = row * columns();
    // Just the cells of the point's row are tested. A point in a gap or past the last cell gives
    // -1.
    for (int i = first; i < qMin(n, first + columns()); ++i)
        if (cellRect(i).contains(gridPoint))
            return i;
    return -1;
}

void ReaderThumbsView::relayout()
{
    const int n = count ? count() : 0;
    // Rounds up: 7 cells in 3 columns make (7 + 2) / 3 = 3 rows.
    const int rows = (n + columns() - 1) / columns();
    m_Grid->resize(viewport()->width(), qMax(rows * m_ThumbSize.height(), viewport()->height()));
    m_Grid->update();
}

void ReaderThumbsView::reloadThumbsCenterOnIndex(int index)
{
    // The emptied cache makes the next paint call fill again. The layout must come before the
    // scroll value, which the scroll bar clamps to its current range.
    m_Cells.clear();
    relayout();
    if (index >= 0)
        verticalScrollBar()->setValue(cellRect(index).center().y() - viewport()->height() / 2);
}

void ReaderThumbsView::reloadThumbsContentOffset(const QPoint& offset)
{
    m_Cells.clear();
    relayout();
    verticalScrollBar()->setValue(offset.y());
}

QPoint ReaderThumbsView::insetContentOffset() const
{
    return QPoint(0, verticalScrollBar()->value());
}

void ReaderThumbsView::refreshThumbWithIndex(int index)
{
    if (!fill)
        return;
    auto it = m_Cells.find(index);
    // Takes just the bookmark from the fresh cell; the picture and the text already held stay. A
    // cell that was not filled yet gets its state when it is painted.
    if (it != m_Cells.end())
        it->bookmark = fill(index).bookmark;
    m_Grid->update(cellRect(index));
}

void ReaderThumbsView::showImage(int index, const QImage& image)
{
    auto it = m_Cells.find(index);
    // A cell dropped by a reload, or not painted yet, takes no picture.
    if (it == m_Cells.end())
        return;
    it->image = image;
    m_Grid->update(cellRect(index));
}

void ReaderThumbsView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

void ReaderThumbsView::paintGrid(QPainter& p, const QRect& area)
{
    const int n = count ? count() : 0;
    const QColor ink = CSkinManager::getSkinManager()->textColor();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < n; ++i) {
        const QRect cell = cellRect(i);
        if (!cell.intersects(area))
            continue;
        auto it = m_Cells.find(i);
        if (it == m_Cells.end() && fill)
            it = m_Cells.insert(i, fill(i));
        if (it == m_Cells.end())
            continue;
        // Leaves 4 units at the left, top and right and 20 below for the text: a 160 cell gives a
        // 152 by 136 box, the same as maximumContentSize.
        const QRect box = cell.adjusted(4, 4, -4, -20);
        // Without a picture the whole box is painted white as the page.
        QSizeF picture = it->image.isNull() ? QSizeF(box.size()) : QSizeF(it->image.size() / it->image.devicePixelRatio());
        picture.scale(QSizeF(box.size()), Qt::KeepAspectRatio);
        const QRectF target(box.x() + (box.width() - picture.width()) / 2, box.y() + (box.height() - picture.height()) / 2,
                            picture.width(), picture.height());
        p.fillRect(target, Qt::white);
        if (!it->image.isNull())
            p.drawImage(target, it->image);
        p.setPen(QColor(0, 0, 0, 60));
        p.drawRect(target);
        p.setPen(ink);
        p.drawText(QRect(cell.x(), cell.bottom() - 18, cell.width(), 18), Qt::AlignCenter, it->text);
        if (it->bookmark)
            p.drawImage(QRectF(target.right() - 22, target.top(), 20, 26),
                        ReaderMainToolbar::readerIcon(QStringLiteral("marked"), QSize(20, 26), ink));
    }
}

bool ReaderThumbsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_Grid)
        return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint: {
        QPainter p(m_Grid);
        paintGrid(p, static_cast<QPaintEvent*>(event)->rect());
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_PressIndex = indexAt(mouse->position().toPoint());
        // The right button presses at once and starts no timer.
        if (mouse->button() == Qt::RightButton) {
            if (m_PressIndex >= 0 && didPress)
                didPress(m_PressIndex);
            return true;
        }
        m_Pressed = true;
        m_LongPress.start();
        return true;
    }
    case QEvent::MouseMove:
        // Leaving the cell ends both the click and the long press.
        if (m_Pressed && indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()) != m_PressIndex) {
            m_Pressed = false;
            m_LongPress.stop();
        }
        return true;
    case QEvent::MouseButtonRelease: {
        m_LongPress.stop();
        const bool click = m_Pressed && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        m_Pressed = false;
        const int index = indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // A long press has already cleared m_Pressed, so its release selects nothing.
        if (click && index >= 0 && index == m_PressIndex && didSelect)
            didSelect(index);
        return true;
    }
    default:
        return QScrollArea::eventFilter(watched, event);
    }
}
