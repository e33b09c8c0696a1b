/*
 * Draws a popover's bubble and lays out the title button and list inside it. The frames of both
 * follow from the arrow direction, the title and the widget's size, so a change to one of these
 * runs setupViews again. The relative origin only slides the arrow along its side, which takes
 * just a repaint. Until an arrow direction is set, both children keep the frames they have, which
 * for the title button is an empty one.
 */
#include "appearance/FPPopoverView.h"

#include "appearance/CSkinManager.h"
#include "platform/widgets/Button.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include <algorithm>

namespace {
constexpr double kArrowBase = 20;
constexpr double kArrowHeight = 20;
constexpr double kCornerRadius = 10;
} // namespace

FPPopoverView::FPPopoverView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Qt holds back the resize event of a widget not yet shown, so setupViews, which uses the
    // title button unchecked, does not run before that button exists.
    setGeometry(frame);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 60));
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 2);
    setGraphicsEffect(shadow);

    m_TitleButton = new platform::Button(this);
    CSkinManager::changeButtonToNoBorderAndText(m_TitleButton, QString());
    m_TitleButton->setTitleAlignment(Qt::AlignCenter);
    m_TitleButton->setAdjustsFontSizeToFitWidth(false);
    m_TitleButton->setTitleElideMode(Qt::ElideMiddle);
    m_TitleButton->setGeometry(0, 0, 0, 0);
}

void FPPopoverView::setArrowDirection(int arrowDirection)
{
    m_ArrowDirection = arrowDirection;
    setupViews();
    update();
}

void FPPopoverView::addContentView(QWidget* contentView)
{
    // The former list is only detached, not deleted: it is left without a parent, and whoever
    // holds it must free it. Passing null just empties the bubble.
    if (m_ContentView && m_ContentView != contentView)
        m_ContentView->setParent(nullptr);
    m_ContentView = contentView;
    if (contentView) {
        contentView->setParent(this);
        // Changing the parent hides a widget, so it has to be shown again.
        contentView->show();
    }
    setupViews();
}

void FPPopoverView::setTitle(const QString& title)
{
    m_Title = title;
    setupViews();
}

void FPPopoverView::setRelativeOrigin(const QPointF& origin)
{
    m_RelativeOrigin = origin;
    update();
}

void FPPopoverView::addButtonTouchEvn(std::function<void()> action)
{
    // Each call adds a connection beside the earlier ones, so two calls make one click run both
    // actions.
    connect(m_TitleButton, &platform::Button::clicked, this, [action] {
        if (action)
            action();
    });
}

void FPPopoverView::setupViews()
{
    const int w = width();
    const int h = height();
    // Without a title the list moves up 30 and grows by as much, so its lower edge stays put. In a
    // 200 by 300 bubble with the arrow up, the list spans y 70 to 290 with a title and 40 to 290
    // without.
    const int s = m_Title.isEmpty() ? 30 : 0;
    const int t = m_Title.isEmpty() ? 0 : 35;
    QRect list;
    QRect title;
    switch (m_ArrowDirection) {
    case ArrowUp:
        list = QRect(10, 70 - s, w - 18, h - 80 + s);
        title = QRect(10, 30, w - 20, t);
        break;
    case ArrowDown:
        list = QRect(10, 50 - s, w - 20, h - 80 + s);
        title = QRect(10, 10, w - 20, t);
        break;
    case ArrowLeft:
        list = QRect(30, 50 - s, w - 40, h - 60 + s);
        title = QRect(10, 10, w - 20, t);
        break;
    case ArrowRight:
        list = QRect(10, 50 - s, w - 40, h - 60 + s);
        title = QRect(10, 10, w - 20, t);
        break;
    default:
        list = m_ContentView ? m_ContentView->geometry() : QRect();
        title = m_TitleButton->geometry();
        break;
    }
    if (m_ContentView)
        m_ContentView->setGeometry(list);
    m_TitleButton->setGeometry(title);
    m_TitleButton->setVisible(t > 0);
    m_TitleButton->setTitle(m_Title);
}

QPainterPath FPPopoverView::createContentPathWithBorderWidth(double b, int arrowDirection) const
{
    const double w = width();
    const double h = height();
    // The box leaves room for the arrow on its side.
    QRectF box(b, b, w - 2 * b, h - 2 * b);
    switch (arrowDirection) {
    case ArrowUp:
        box.setTop(box.top() + kArrowHeight);
        break;
    case ArrowDown:
        box.setBottom(box.bottom() - kArrowHeight);
        break;
    case ArrowLeft:
        box.setLeft(box.left() + kArrowHeight);
        break;
    case ArrowRight:
        box.setRight(box.right() - kArrowHeight);
        break;
    default:
        break;
    }
    QPainterPath path;
    path.addRoundedRect(box, kCornerRadius, kCornerRadius);
    QPainterPath arrow;
    if (arrowDirection == ArrowUp || arrowDirection == ArrowDown) {
        // The arrow is centred on the relative origin but kept off the ends of the side. With b =
        // 2 and w = 200, x stays within 12 and 176: an origin at 100 gives x = 90 and a tip at
        // 100, while one at 5 gives x = 12 and a tip at 22. The inner max keeps the bounds in
        // order in a very narrow bubble, as std::clamp requires.
        const double x = std::clamp(m_RelativeOrigin.x() - kArrowBase / 2, b + 10, std::max(b + 10, w - 20 - 2 * b));
        // The base reaches one unit into the box, so that uniting the two shapes leaves a single
        // outline with no line across the arrow.
        const double base = arrowDirection == ArrowUp ? box.top() + 1 : box.bottom() - 1;
        const double tip = arrowDirection == ArrowUp ? b : h - b;
        arrow.moveTo(x, base);
        arrow.lineTo(x + kArrowBase / 2, tip);
        arrow.lineTo(x + kArrowBase, base);
        arrow.closeSubpath();
    } else if (arrowDirection == ArrowLeft || arrowDirection == ArrowRight) {
        const double y = std::clamp(m_RelativeOrigin.y() - kArrowBase / 2, b + 10, std::max(b + 10, h - 20 - 2 * b));
        const double base = arrowDirection == ArrowLeft ? box.left() + 1 : box.right() - 1;
        const double tip = arrowDirection == ArrowLeft ? b : w - b;
        arrow.moveTo(base, y);
        arrow.lineTo(tip, y + kArrowBase / 2);
        arrow.lineTo(base, y + kArrowBase);
        arrow.closeSubpath();
    }
    return path.united(arrow);
}

void FPPopoverView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    CSkinManager* skin = CSkinManager::getSkinManager();
    const QPainterPath outline = createContentPathWithBorderWidth(2, m_ArrowDirection);
    p.save();
    // Along the straight sides the fill starts 2 in, just where the edge line, 1 wide and centred
    // at 1.5, ends.
    p.setClipPath(outline);
    p.fillRect(rect(), skin->specialBackColor());
    p.restore();
    // The bubble is framed in the skin's edge colour, the list in its faint border colour.
    p.setPen(QPen(skin->textEdgeColor(), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Half a point further out, the straight sides fall on whole pixels.
    p.drawPath(createContentPathWithBorderWidth(1.5, m_ArrowDirection));
    if (m_ContentView) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(skin->borderColor(), 1));
        const QRect list = m_ContentView->geometry();
        // The frame itself lies under the list; its outer half shows.
        p.drawRect(list.adjusted(-1, -1, 0, 0));
    }
}

void FPPopoverView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    setupViews();
    update();
}
