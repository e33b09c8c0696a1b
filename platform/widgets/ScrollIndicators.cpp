/*
 * Adds two kinds of overlay to a scroll area to show that it scrolls: bars that appear briefly and
 * fade, and lasting arrows at the left and right edges. flashScrollIndicators() replaces any
 * earlier bars with a new widget that deletes itself after its animation. showScrollEdgeHints()
 * makes one ScrollEdgeHints object per area, which places its two signs again when the scroll bar,
 * the area's size or its layout changes. The overlays are children of the area and lie over its
 * viewport, taking their positions from the scroll bars' values and ranges.
 */
#include "platform/widgets/ScrollIndicators.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// The count is a property of the area, so it outlasts the overlay widgets, which are deleted after
// each flash.
const char* const kFlashCountProperty = "scrollIndicatorFlashes";

// The indicators: a thin dark bar per scrolling direction at the viewport's
// edge, sized and placed as the visible part of the content.
class FlashedScrollIndicators : public QWidget {
public:
    explicit FlashedScrollIndicators(QAbstractScrollArea* area) : QWidget(area), m_Area(area)
    {
        setObjectName(QStringLiteral("scrollIndicators"));
        // The overlay covers the whole viewport, so without this it would swallow clicks meant for
        // the content.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(area->viewport()->geometry());
        connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    }
    void setFade(qreal alpha)
    {
        m_Alpha = alpha;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_Area)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, int(110 * m_Alpha)));
        constexpr qreal kThick = 3;
        constexpr qreal kInset = 2;
        // Gives a bar's start and length along a track. With range 0 to 300, page step 100, value
        // 150 and length 196, the total is 400, the size 196 * 100 / 400 = 49 and the start (196 -
        // 49) * 150 / 300 = 73.5. The travel is length minus size, so a bar widened to the minimum
        // of 12 still ends at the track's end.
        auto bar = [](const QScrollBar* sb, qreal length) -> std::pair<qreal, qreal> {
            const qreal total = sb->maximum() - sb->minimum() + sb->pageStep();
            const qreal size = std::max<qreal>(12, length * sb->pageStep() / total);
            const qreal range = sb->maximum() - sb->minimum();
            const qreal at = range > 0 ? (length - size) * (sb->value() - sb->minimum()) / range : 0;
            return {at, size};
        };
        const QScrollBar* h = m_Area->horizontalScrollBar();
        if (h->maximum() > h->minimum()) {
            auto [at, size] = bar(h, width() - 2 * kInset);
            p.drawRoundedRect(QRectF(kInset + at, height() - kInset - kThick, size, kThick), kThick / 2, kThick / 2);
        }
        const QScrollBar* v = m_Area->verticalScrollBar();
        if (v->maximum() > v->minimum()) {
            auto [at, size] = bar(v, height() - 2 * kInset);
            p.drawRoundedRect(QRectF(width() - kInset - kThick, kInset + at, kThick, size), kThick / 2, kThick / 2);
        }
    }

private:
    QPointer<QAbstractScrollArea> m_Area;
    qreal m_Alpha = 1;
};

// The sign at one side of a row with more beyond that side.
class ScrollEdgeHint : public QWidget {
public:
    ScrollEdgeHint(QAbstractScrollArea* area, bool atRight) : QWidget(area), m_Area(area), m_AtRight(atRight)
    {
        setObjectName(atRight ? QStringLiteral("scrollEdgeHintRight") : QStringLiteral("scrollEdgeHintLeft"));
        setAttribute(Qt::WA_NoSystemBackground);
        setCursor(Qt::PointingHandCursor);
    }
    static constexpr int kWidth = 28;
    void setColours(const QColor& back, const QColor& mark)
    {
        m_Back = back;
        m_Mark = mark;
        update();
    }
    void place()
    {
        if (!m_Area)
            return;
        const QRect vp = m_Area->viewport()->geometry();
        // QRect::right() is the last pixel inside, hence the + 1: a viewport from 0 with width 300
        // puts the right sign at 300 - 28 = 272.
        setGeometry(m_AtRight ? vp.right() + 1 - kWidth : vp.left(), vp.top(), kWidth, vp.height());
        const QScrollBar* h = m_Area->horizontalScrollBar();
        // A sliver of the row's margin out of sight is no more.
        constexpr int kSliver = 6;
        // With a maximum of 400 the right sign goes away from value 394 on; with a minimum of 0
        // the left one appears from 7.
        const bool more = m_AtRight ? h->value() < h->maximum() - kSliver : h->value() > h->minimum() + kSliver;
        setVisible(more);
        if (more)
            raise();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor clear = m_Back;
        clear.setAlpha(0);
        // At width 28 the right sign runs from clear at x = 0 to solid at 16.8 and stays solid to
        // the edge; the left one mirrors this, from clear at 28 to solid at 11.2.
        QLinearGradient fade(m_AtRight ? QPointF(0, 0) : QPointF(width(), 0),
                             m_AtRight ? QPointF(width() * 0.6, 0) : QPointF(width() * 0.4, 0));
        fade.setColorAt(0, clear);
        fade.setColorAt(1, m_Back);
        p.fillRect(rect(), fade);
        // An arrow pointing to where the rest of the row lies.
        const qreal cx = m_AtRight ? width() - 10 : 10;
        const qreal cy = height() / 2.0;
        // The sign of dx turns the arrow: on the right cx is 18, so the tip is at 21.5 and the
        // tails at 14.5; on the left the tip is at 6.5.
        const qreal dx = m_AtRight ? 3.5 : -3.5;
        QPainterPath arrow;
        arrow.moveTo(cx - dx, cy - 7);
        arrow.lineTo(cx + dx, cy);
        arrow.lineTo(cx - dx, cy + 7);
        p.setPen(QPen(m_Mark, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(arrow);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Letting go outside the sign cancels the click.
        if (!m_Area || !rect().contains(event->position().toPoint()))
            return;
        QScrollBar* h = m_Area->horizontalScrollBar();
        // Leaves out the width of both signs, so content that was under one comes into clear view:
        // a viewport of 300 scrolls by 244. A very narrow viewport still moves by 1, and
        // setValue() keeps the result within the range.
        const int step = qMax(1, m_Area->viewport()->width() - 2 * kWidth);
        h->setValue(h->value() + (m_AtRight ? step : -step));
    }
    // Accepting the press keeps it from going on to the area underneath.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    QPointer<QAbstractScrollArea> m_Area;
    bool m_AtRight;
    QColor m_Back;
    QColor m_Mark;
};

// Places the signs again whenever the row or its content changes.
class ScrollEdgeHints : public QObject {
public:
    explicit ScrollEdgeHints(QAbstractScrollArea* area)
        : QObject(area), m_Left(new ScrollEdgeHint(area, false)), m_Right(new ScrollEdgeHint(area, true))
    {
        setObjectName(QStringLiteral("scrollEdgeHints"));
        // The area's own resize and layout events reach this object only through the filter;
        // scrolling and range changes come by the signals below.
        area->installEventFilter(this);
        QScrollBar* h = area->horizontalScrollBar();
        connect(h, &QScrollBar::valueChanged, this, &ScrollEdgeHints::place);
        connect(h, &QScrollBar::rangeChanged, this, &ScrollEdgeHints::place);
        place();
    }
    void setColours(const QColor& back, const QColor& mark)
    {
        m_Left->setColours(back, mark);
        m_Right->setColours(back, mark);
    }
    void place()
    {
        m_Left->place();
        m_Right->place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The area is this object's parent; compared as an object, since the
        // area may be half destroyed (no longer a scroll area) by then.
        if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
            place();
        // The event is only observed, so the area still handles it.
        return QObject::eventFilter(watched, event);
    }

private:
    ScrollEdgeHint* m_Left;
    ScrollEdgeHint* m_Right;
};

} // namespace

void showScrollEdgeHints(QAbstractScrollArea* area, const QColor& back, const QColor& mark)
{
    if (!area)
        return;
    // ScrollEdgeHints has no Q_OBJECT macro, so it is found by object name and cast. No other
    // direct child of the area may use that name.
    auto* hints = static_cast<ScrollEdgeHints*>(
        area->findChild<QObject*>(QStringLiteral("scrollEdgeHints"), Qt::FindDirectChildrenOnly));
    if (!hints)
        hints = new ScrollEdgeHints(area);
    hints->setColours(back, mark);
    hints->place();
}

void flashScrollIndicators(QAbstractScrollArea* area)
{
    if (!area)
        return;
    // Deleting an old overlay also deletes its animation, and with it the pending timer, so a
    // repeated flash starts afresh.
    for (QWidget* old : area->findChildren<QWidget*>(QStringLiteral("scrollIndicators"), Qt::FindDirectChildrenOnly))
        delete old;
    const QScrollBar* h = area->horizontalScrollBar();
    const QScrollBar* v = area->verticalScrollBar();
    // When nothing scrolls, the flash is not counted either.
    if (h->maximum() <= h->minimum() && v->maximum() <= v->minimum())
        return;
    area->setProperty(kFlashCountProperty, scrollIndicatorFlashes(area) + 1);
    auto* shown = new FlashedScrollIndicators(area);
    shown->show();
    shown->raise();
    auto* fade = new QVariantAnimation(shown);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setDuration(300);
    QObject::connect(fade, &QVariantAnimation::valueChanged, shown,
                     [shown](const QVariant& v) { shown->setFade(v.toReal()); });
    QObject::connect(fade, &QVariantAnimation::finished, shown, &QObject::deleteLater);
    // The bars stay at full strength for 900 ms and fade over 300 ms, about 1.2 s in all. With
    // fade as its context, the timer does not fire once the overlay is gone.
    QTimer::singleShot(900, fade, [fade] { fade->start(); });
}

int scrollIndicatorFlashes(const QAbstractScrollArea* area)
{
    // An area that never flashed has no such property, which reads as 0.
    return area ? area->property(kFlashCountProperty).toInt() : 0;
}

} // namespace platform
