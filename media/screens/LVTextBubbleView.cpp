/*
 * Builds the bubble outlines and runs the text part inside them. The thought and shout shapes are
 * tables in a fixed box, each a few fixed head entries continued by a computed walk around the
 * box, and bodyPath stretches them to a frame. In the widget, a foreground view covers the editor
 * and takes the mouse: a click toggles editing, a drag moves the part and ends editing. Each text
 * change resizes the part around its centre, and moves and size changes are reported to the
 * delegate.
 */
#include "media/screens/LVTextBubbleView.h"

#include "appearance/CSkinManager.h"
#include "editor/text/CUITextView.h"
#include "editor/text/KOKeyboardRow.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>

#include <cmath>

namespace {

// The outline tables are in units of this box, and bodyPath divides by the same sizes, so changing
// them means changing the fixed head entries too.
constexpr double kBubbleBoxW = 75;
constexpr double kBubbleBoxH = 50;

// The outline's point at angle a (radians) around the box's centre, on an
// ellipse whose radius swings by wave between 1 - wave and 1.
QPointF bubbleOutlinePoint(double a, double rx, double ry, double radiusScale)
{
    return QPointF(kBubbleBoxW / 2 + rx * radiusScale * std::cos(a), kBubbleBoxH / 2 + ry * radiusScale * std::sin(a));
}

// The inverse of bubbleOutlinePoint: dividing by the radii first makes this angle, used with the
// factor from bubbleRadiusOf, lead back to p.
double bubbleAngleOf(const QPointF& p, double rx, double ry)
{
    return std::atan2((p.y() - kBubbleBoxH / 2) / ry, (p.x() - kBubbleBoxW / 2) / rx);
}

double bubbleRadiusOf(const QPointF& p, double rx, double ry)
{
    return std::hypot((p.x() - kBubbleBoxW / 2) / rx, (p.y() - kBubbleBoxH / 2) / ry);
}

// Walks from the end of the fixed head rows once around the box back to
// the first point, count steps, with the radius factor of shape(t) (t in
// 0..1), corrected linearly so that both ends meet the head exactly.
QList<QPointF> bubbleWalk(const QPointF& from, const QPointF& to, int count, double rx, double ry,
                          const std::function<double(double)>& shape)
{
    const double a0 = bubbleAngleOf(from, rx, ry);
    double a1 = bubbleAngleOf(to, rx, ry);
    // Makes the walk go forward around the box instead of back over the head. In the thought shape
    // the angles are about -0.70 and -0.89, so the end becomes about 5.39.
    while (a1 <= a0)
        a1 += 2 * M_PI;
    // How far each end lies off the shape's own radius. The walk adds this error, blended from r0
    // to r1, to every point, so the shape meets the head without a jump.
    const double r0 = bubbleRadiusOf(from, rx, ry) - shape(0);
    const double r1 = bubbleRadiusOf(to, rx, ry) - shape(1);
    QList<QPointF> points;
    for (int i = 0; i <= count; ++i) {
        const double t = double(i) / count;
        points.append(bubbleOutlinePoint(a0 + (a1 - a0) * t, rx, ry, shape(t) + r0 + (r1 - r0) * t));
    }
    // The ends are set outright, since the trigonometry returns them only to within rounding.
    points.first() = from;
    points.last() = to;
    return points;
}

double bubbleRound(double v)
{
    return std::round(v * 100) / 100;
}

} // namespace

// An entry holds the start, middle and end of one piece as x, y pairs. The table is built once, on
// the first call, and the returned reference stays valid afterwards.
const QList<LVTextBubbleView::Entry>& LVTextBubbleView::thought_data()
{
    static const QList<Entry> data = [] {
        QList<Entry> d = {{63.3, 4.8, 64.9, 4.8, 66.05, 6}, {66.05, 6, 67.2, 7.15, 67.2, 8.8},
                          {67.2, 8.8, 67.2, 8.9, 67.2, 9}};
        // A cloud of 13 puffs around the box, closing on the first point.
        const int steps = 157;
        const QList<QPointF> pts = bubbleWalk(QPointF(67.2, 9), QPointF(63.3, 4.8), steps, 33, 21, [](double t) {
            return 0.9 + 0.1 * std::fabs(std::sin(t * 13 * M_PI));
        });
        for (int i = 0; i < steps; ++i) {
            const QPointF a = pts[i];
            const QPointF b = pts[i + 1];
            const QPointF c = (a + b) / 2;
            // The radius correction pushes points out of the box: even a factor of 1.18 puts the
            // point at angle 0 at x = 37.5 + 33 * 1.18, about 76.4, which is held to 75.
            const auto in = [](double v, double top) { return bubbleRound(qBound(0.0, v, top)); };
            d.append({in(a.x(), kBubbleBoxW), in(a.y(), kBubbleBoxH), in(c.x(), kBubbleBoxW), in(c.y(), kBubbleBoxH),
                      in(b.x(), kBubbleBoxW), in(b.y(), kBubbleBoxH)});
        }
        // Rounding must not open a gap between entries.
        for (qsizetype i = 3; i < d.size(); ++i) {
            d[i][0] = d[i - 1][4];
            d[i][1] = d[i - 1][5];
        }
        d.last()[4] = 63.3;
        d.last()[5] = 4.8;
        d.append(d.first());
        return d;
    }();
    return data;
}

const QList<LVTextBubbleView::Entry>& LVTextBubbleView::shout_data()
{
    static const QList<Entry> data = [] {
        QList<Entry> d = {{69.7, 9.8, 68.35, 12.68, 67, 15.55}, {67, 15.55, 70.47, 15.55, 73.95, 15.55},
                          {73.95, 15.55, 71.42, 17.73, 68.9, 19.9}};
        // Spikes in and out around the box, closing on the first point.
        const int steps = 63;
        const QList<QPointF> pts = bubbleWalk(QPointF(68.9, 19.9), QPointF(69.7, 9.8), steps, 36, 24, [](double t) {
            // Recovers the walk's index from t, so the 63 must equal steps. Even points lie inward
            // and odd ones outward; 63 being odd, the last point is an outer one.
            const int i = int(std::lround(t * 63));
            return i % 2 ? 1.0 : 0.72;
        });
        for (int i = 0; i < steps; ++i) {
            const double ax = bubbleRound(qBound(0.0, pts[i].x(), kBubbleBoxW));
            const double ay = bubbleRound(qBound(0.0, pts[i].y(), kBubbleBoxH));
            const double bx = bubbleRound(qBound(0.0, pts[i + 1].x(), kBubbleBoxW));
            const double by = bubbleRound(qBound(0.0, pts[i + 1].y(), kBubbleBoxH));
            d.append({ax, ay, (ax + bx) / 2, (ay + by) / 2, bx, by});
        }
        // Starts at the first walked entry, tying it to the head's last point. The middles are
        // computed again because they depend on the start just replaced.
        for (qsizetype i = 3; i < d.size(); ++i) {
            d[i][0] = d[i - 1][4];
            d[i][1] = d[i - 1][5];
            d[i][2] = (d[i][0] + d[i][4]) / 2;
            d[i][3] = (d[i][1] + d[i][5]) / 2;
        }
        d.append(d.first());
        return d;
    }();
    return data;
}

QPainterPath LVTextBubbleView::bodyPath(quint64 type, const QRectF& frame)
{
    QPainterPath path;
    // A frame of 150 x 100 at (10, 20) doubles the box, so the table point (67.2, 9) lands on
    // (144.4, 38).
    const double xs = frame.width() / kBubbleBoxW;
    const double ys = frame.height() / kBubbleBoxH;
    const auto at = [&](double x, double y) { return QPointF(x * xs + frame.x(), y * ys + frame.y()); };
    if (type == Thought) {
        const QList<Entry>& d = thought_data();
        path.moveTo(at(d.first()[0], d.first()[1]));
        // Start and middle serve as the curve's two control points. The shift of 1 is in box
        // units, so it grows with the frame.
        for (const Entry& e : d)
            path.cubicTo(at(e[0] + 1, e[1] + 1), at(e[2] + 1, e[3] + 1), at(e[4] + 1, e[5] + 1));
    } else if (type == Shout) {
        const QList<Entry>& d = shout_data();
        path.moveTo(at(d.first()[0], d.first()[1]));
        // An entry's end needs no line of its own, because the next entry starts there; the first
        // entry repeated at the table's end leads back to the beginning.
        for (const Entry& e : d) {
            path.lineTo(at(e[0], e[1]));
            path.lineTo(at(e[2], e[3]));
        }
    } else {
        path.addEllipse(frame);
    }
    path.closeSubpath();
    return path;
}

LVTextBubbleView::LVTextBubbleView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    resize(85, 60);
    m_TextView = new CUITextView(this);
    m_TextView->setObjectName(QStringLiteral("textView"));
    m_TextView->setFrameShape(QFrame::NoFrame);
    m_TextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_TextView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_TextView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    CSkinManager::changeTextViewToNormal(m_TextView);
    // Transparent over the bubble's fill.
    m_TextView->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; }"));
    m_TextView->viewport()->setAutoFillBackground(false);
    // fittingSize measures with the same zero margin; the two must agree or the text would not fit
    // the size computed for it.
    m_TextView->document()->setDocumentMargin(0);
    m_TextView->setGeometry(int((width() - 20) / 2), int((height() - 30) / 2), 20, 30);
    KOKeyboardRow::applyToTextViewForEditCode(m_TextView);
    // Created after the editor, so it lies above it and receives the clicks; the editor gets its
    // focus only through beginEditing.
    m_Foreground = new LVMovableView(this);
    m_Foreground->setObjectName(QStringLiteral("foregroundView"));
    m_Foreground->setGeometry(rect());
    m_Foreground->setDelegate(this);
    m_Foreground->installEventFilter(this);
    connect(m_TextView, &QPlainTextEdit::textChanged, this, [this] { textDidChange(); });
}

bool LVTextBubbleView::isEditing() const
{
    return m_TextView->hasFocus();
}

void LVTextBubbleView::beginEditing()
{
    m_TextView->setFocus(Qt::MouseFocusReason);
    m_TextView->moveCursor(QTextCursor::End);
}

void LVTextBubbleView::endEditing()
{
    if (m_TextView->hasFocus())
        m_TextView->clearFocus();
}

QSizeF LVTextBubbleView::fittingSize() const
{
    // Measured in a separate document because a QPlainTextEdit's own layout gives its height in
    // lines, not pixels.
    QTextDocument doc;
    doc.setDefaultFont(m_TextView->font());
    doc.setDocumentMargin(0);
    doc.setPlainText(m_TextView->toPlainText());
    // The longest line unwrapped; any line longer than the limit makes the
    // text exactly as wide as the limit.
    const double w = qMin(maxWidth, std::ceil(doc.idealWidth()) + 4);
    // The width must be set before the height is read, since wrapping decides the height. With a
    // limit of 100, an ideal width of 63.2 gives 68, and one of 130 gives 100 and wraps.
    doc.setTextWidth(w);
    return QSizeF(w, std::ceil(doc.size().height()) + 4);
}

void LVTextBubbleView::textDidChange()
{
    const QSizeF fit = fittingSize();
    // The text view is never narrower than 20; growing by the change of
    // that size keeps a short text from shrinking the part on every key.
    const QSizeF tv(qMax(20.0, fit.width()), fit.height());
    const QSizeF old = m_TextView->size();
    const QPointF centre = QRectF(geometry()).center();
    // The space around the editor stays constant. If the editor goes from 20 x 30 to 68 x 21, a
    // part of 85 x 60 becomes 133 x 51. The part is resized first because the editor's position
    // below is computed from the new width and height.
    const QSizeF grown(width() + tv.width() - old.width(), height() + tv.height() - old.height());
    setGeometry(QRectF(centre.x() - grown.width() / 2, centre.y() - grown.height() / 2, grown.width(),
                       grown.height())
                    .toRect());
    m_TextView->setGeometry(
        QRectF((width() - tv.width()) / 2, (height() - tv.height()) / 2, tv.width(), tv.height()).toRect());
    // The cover must grow with the part, or clicks near the edge would miss it.
    m_Foreground->setGeometry(rect());
    update();
    if (delegate)
        delegate->textBubbleViewDidChanged(this);
}

void LVTextBubbleView::movableViewBeginMove(LVMovableView*)
{
    // Marks the press as a drag, so that its release does not toggle editing.
    m_Moved = true;
    endEditing();
}

void LVTextBubbleView::movableView(LVMovableView*, float deltaX, float deltaY)
{
    if (deltaX == 0 && deltaY == 0)
        return;
    m_Moved = true;
    endEditing();
    move(pos() + QPointF(deltaX, deltaY).toPoint());
    if (delegate)
        delegate->textBubbleViewDidmoved(this);
}

bool LVTextBubbleView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_Foreground) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_Moved = false;
        } else if (event->type() == QEvent::MouseButtonRelease && !m_Moved) {
            // A click: start editing, or end it.
            if (isEditing())
                endEditing();
            else
                beginEditing();
        }
    }
    // The events are only watched here and passed on, so the foreground view can still detect
    // drags.
    return QWidget::eventFilter(watched, event);
}

void LVTextBubbleView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen has the fill's colour, so no outline shows here; the visible border is the one
    // LVBubbleView draws around this view's geometry.
    p.setPen(QPen(backColor, 1));
    p.setBrush(backColor);
    const QRectF inner = QRectF(rect()).adjusted(rectPadding, rectPadding, -rectPadding, -rectPadding);
    p.drawPath(bodyPath(bubbleType, inner));
}
