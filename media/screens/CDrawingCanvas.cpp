/*
 * Turns mouse drags into strokes and paints them over a picture. A press starts m_Current, moves
 * extend or reshape it, and the release passes a copy of the shown list with the new stroke added
 * to pushStep, which stores it as the next state in m_History. Undo and redo just move m_Step
 * along those states. Both paintEvent and image() draw the list at m_Step through paintStroke; as
 * strokes are kept in picture pixels, the screen painter is scaled to the canvas while the one for
 * the composed picture needs no scaling.
 */
#include "media/screens/CDrawingCanvas.h"

#include "platform/widgets/GestureRecognizer.h"
#include "platform/widgets/KeepsTouches.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

CDrawingCanvas::CDrawingCanvas(QWidget* parent) : QWidget(parent)
{
    platform::setKeepsTouches(this);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(false);
}

void CDrawingCanvas::setDrawTool(int tool)
{
    // A code outside the range is ignored and the tool stays as it was.
    if (tool >= Pen && tool <= EllipseFilled)
        m_Tool = tool;
}

void CDrawingCanvas::setBackgroundImage(const QImage& image)
{
    m_Background = image;
    // Emptied so that paintEvent scales the new picture even when the canvas keeps its size.
    m_Shown = QPixmap();
    update();
}

QSizeF CDrawingCanvas::pictureSize() const
{
    if (!m_Background.isNull())
        return QSizeF(m_Background.size());
    return QSizeF(qMax(1, width()), qMax(1, height()));
}

QPointF CDrawingCanvas::toPicture(const QPointF& local) const
{
    const QSizeF p = pictureSize();
    // With a picture 2000 pixels wide shown 500 wide, x 100 becomes 400. The qmax keeps a canvas
    // of no width or height from dividing by zero.
    return QPointF(local.x() * p.width() / qMax(1, width()), local.y() * p.height() / qMax(1, height()));
}

qreal CDrawingCanvas::pictureScale() const
{
    const QSizeF p = pictureSize();
    // The two directions can be stretched differently, while a pen has one width, so their mean is
    // taken: factors 4 and 2 give 3.
    return (p.width() / qMax(1, width()) + p.height() / qMax(1, height())) / 2;
}

void CDrawingCanvas::pushStep(const QList<CDrawingStroke>& strokes)
{
    // A new step drops what could be redone.
    m_History.resize(m_Step + 1);
    // The cut keeps states 0 to m_Step: with four states and m_Step at 1, states 2 and 3 go and
    // the new list lands at index 2.
    m_History.append(strokes);
    m_Step = m_History.size() - 1;
    update();
}

void CDrawingCanvas::undoLatestStep()
{
    if (!canUndo())
        return;
    --m_Step;
    update();
}

void CDrawingCanvas::redoLatestStep()
{
    if (!canRedo())
        return;
    ++m_Step;
    update();
}

void CDrawingCanvas::clear()
{
    if (m_History.value(m_Step).isEmpty())
        return;
    pushStep({});
}

void CDrawingCanvas::paintStroke(QPainter& painter, const CDrawingStroke& stroke)
{
    if (stroke.points.isEmpty())
        return;
    QColor c = stroke.color;
    // The stroke's alpha multiplies the colour's own, so a half-clear colour at alpha 0.5 is drawn
    // at a quarter.
    c.setAlphaF(c.alphaF() * stroke.alpha);
    QPen pen(c, stroke.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF a = stroke.points.first();
    const QPointF b = stroke.points.last();
    const QRectF box = QRectF(a, b).normalized();
    switch (stroke.tool) {
    case Pen: {
        // A click without a move leaves a round dot, as a path of one point would draw no line.
        if (stroke.points.size() == 1) {
            painter.drawPoint(a);
            break;
        }
        QPainterPath path(a);
        for (qsizetype i = 1; i < stroke.points.size(); ++i)
            path.lineTo(stroke.points[i]);
        painter.drawPath(path);
        break;
    }
    case Line:
        painter.drawLine(a, b);
        break;
    case RectFilled:
        painter.setBrush(c);
        painter.setPen(Qt::NoPen);
        [[fallthrough]];
    case RectOutline:
        painter.drawRect(box);
        break;
    case EllipseFilled:
        painter.setBrush(c);
        painter.setPen(Qt::NoPen);
        [[fallthrough]];
    case EllipseOutline:
        painter.drawEllipse(box);
        break;
    default:
        break;
    }
    painter.restore();
}

QImage CDrawingCanvas::image() const
{
    const QSize size = pictureSize().toSize();
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    if (!m_Background.isNull())
        p.drawImage(QPoint(0, 0), m_Background);
    for (const CDrawingStroke& s : m_History.value(m_Step))
        paintStroke(p, s);
    return out;
}

void CDrawingCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_Background.isNull()) {
        // The sizes differ after a new background, which left m_Shown empty, and after a resize;
        // other repaints reuse the scaled copy.
        if (m_Shown.size() != size())
            m_Shown = QPixmap::fromImage(
                m_Background.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        p.drawPixmap(0, 0, m_Shown);
    }
    const QSizeF pic = pictureSize();
    p.scale(width() / pic.width(), height() / pic.height());
    for (const CDrawingStroke& s : m_History.value(m_Step))
        paintStroke(p, s);
    if (m_Drawing)
        paintStroke(p, m_Current);
}

void CDrawingCanvas::setDrawingEnabled(bool on)
{
    m_DrawingEnabled = on;
    // While it draws, its drags are strokes, never the page's gestures.
    platform::setKeepsTouches(this, on);
}

void CDrawingCanvas::mousePressEvent(QMouseEvent* event)
{
    if (!m_DrawingEnabled || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_Drawing = true;
    m_Current = CDrawingStroke{m_Tool, m_Color, m_Width * pictureScale(), m_Alpha, {toPicture(event->position())}};
    update();
}

void CDrawingCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_Drawing) {
        event->ignore();
        return;
    }
    const QPointF p = toPicture(event->position());
    if (m_Current.tool == Pen)
        m_Current.points.append(p);
    else
        m_Current.points = {m_Current.points.first(), p};
    update();
}

void CDrawingCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_Drawing || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (platform::GestureRecognizer::isCancelledTouch(event)) {
        // A gesture took the touch: the stroke is dropped.
        m_Drawing = false;
        update();
        return;
    }
    // Adds the release position as a last move, which works only while m_Drawing is still true.
    mouseMoveEvent(event);
    m_Drawing = false;
    // A shape of no extent draws nothing and makes no step.
    const bool empty = m_Current.tool != Pen && m_Current.points.first() == m_Current.points.last();
    if (!empty) {
        QList<CDrawingStroke> next = m_History.value(m_Step);
        next.append(m_Current);
        pushStep(next);
    }
    update();
    if (!empty && m_Delegate)
        m_Delegate->drawingView(this, m_Current.tool);
}
