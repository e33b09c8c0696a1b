/*
 * Shows a picture scaled to fit and lets one or two fingers, or the mouse, move, reshape and scale
 * a crop rectangle over it. Mouse and touch events become touchesBegan, touchesMoved and
 * touchesEnded; the first two change m_Rect and finish with updateBounds. m_Rect is in display
 * coordinates, and crop and setCrop convert by m_ImageScale from and to picture coordinates. The
 * eight shades around the rectangle double as its drag handles, so their geometry must follow
 * m_Rect before the next touch is tested against it.
 */
#include "media/screens/BJImageCropper.h"

#include "media/engine/CImageCropGeometry.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/KeepsTouches.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>

#include <cmath>

namespace {

// A black shade beside the crop rectangle; it paints, it takes no touches.
class BJCropShadeView : public QWidget {
public:
    BJCropShadeView(qreal alpha, QWidget* parent) : QWidget(parent), m_Alpha(alpha)
    {
        // The cropper finds the handle under a finger by comparing geometries in touchesBegan, so
        // the shades need no events of their own.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // An alpha of 0.5 gives 127.5, rounded to 128 of 255; 0.75 gives 191.
        p.fillRect(rect(), QColor(0, 0, 0, int(std::lround(m_Alpha * 255))));
    }

private:
    qreal m_Alpha;
};

// The crop rectangle itself: clear, with a white two-point border, drawn
// at alpha 0.4.
class BJCropFrameView : public QWidget {
public:
    explicit BJCropFrameView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setOpacity(0.4);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        // A pen two wide covers one unit on either side of its line, so the inset of 1 keeps the
        // border from being half clipped by the widget's edge.
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

double cropperDistance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

BJImageCropper::BJImageCropper(const QImage& image, const QSizeF& andMaxSize, QWidget* parent) : QWidget(parent)
{
    platform::setKeepsTouches(this);
    const CImageCropGeometry::Fit fit = CImageCropGeometry::calcFrameWithImage(QSizeF(image.size()), andMaxSize);
    m_ImageScale = fit.scale;
    // Qt holds back the resize event of a widget not yet shown, so resizeEvent, which needs
    // m_ImageView, does not run before the next line creates it.
    resize(fit.frame.size().toSize());
    m_ImageView = new platform::ImageView(image, this);
    m_ImageView->setObjectName(QStringLiteral("imageView"));
    m_ImageView->setGeometry(rect());
    // Without this attribute Qt delivers touches as mouse events, and two fingers never reach
    // event().
    setAttribute(Qt::WA_AcceptTouchEvents);
    setup();
}

QImage BJImageCropper::image() const
{
    return m_ImageView->image();
}

void BJImageCropper::setImage(const QImage& image)
{
    // m_ImageScale and m_Rect stay as they were, so crop() suits the new picture only if it has
    // the size of the old one.
    m_ImageView->setImage(image);
}

QWidget* BJImageCropper::newEdgeView()
{
    return new BJCropShadeView(0.5, m_ImageView);
}

QWidget* BJImageCropper::newCornerView()
{
    return new BJCropShadeView(0.75, m_ImageView);
}

// Needs the image view at its final size for the first rectangle, and all nine views in place
// before updateBounds positions them.
void BJImageCropper::setup()
{
    topView = newEdgeView();
    bottomView = newEdgeView();
    leftView = newEdgeView();
    rightView = newEdgeView();
    topLeftView = newCornerView();
    topRightView = newCornerView();
    bottomLeftView = newCornerView();
    bottomRightView = newCornerView();
    m_CropView = new BJCropFrameView(m_ImageView);
    m_CropView->setObjectName(QStringLiteral("cropView"));
    m_Rect = CImageCropGeometry::initialCrop(QSizeF(m_ImageView->size()));
    updateBounds();
}

QList<QWidget*> BJImageCropper::shades() const
{
    return {topView, bottomView, leftView, rightView, topLeftView, topRightView, bottomLeftView, bottomRightView};
}

void BJImageCropper::constrainCropToImage()
{
    m_Rect = CImageCropGeometry::constrainCropToImage(m_Rect, QSizeF(m_ImageView->size()));
}

// Every change of m_Rect must end here: it constrains the rectangle, lays the views around it and
// emits cropChanged, even if nothing moved. With a 300 by 200 view and a rectangle at (50, 40) of
// 100 by 80, the right shade gets (150, 40) with 150 by 80.
void BJImageCropper::updateBounds()
{
    constrainCropToImage();
    const double x = m_Rect.x(), y = m_Rect.y(), w = m_Rect.width(), h = m_Rect.height();
    const double W = m_ImageView->width(), H = m_ImageView->height();
    auto place = [](QWidget* view, double vx, double vy, double vw, double vh) {
        // Widgets take whole coordinates; toAlignedRect rounds outward, so a fractional rectangle
        // is covered completely.
        view->setGeometry(QRectF(vx, vy, vw, vh).toAlignedRect());
    };
    place(topView, x, -1, w + 1, y);
    place(bottomView, x, y + h, w, H - y - h);
    place(leftView, -1, y, x + 1, h);
    place(rightView, x + w, y, W - x - w, h);
    place(topLeftView, -1, -1, x + 1, y + 1);
    place(topRightView, x + w, -1, W - x - w, y + 1);
    place(bottomLeftView, -1, y + h, x + 1, H - y - h);
    place(bottomRightView, x + w, y + h, W - x - w, H - y - h);
    m_CropView->setGeometry(m_Rect.toAlignedRect());
    m_CropView->raise();
    emit cropChanged();
}

QRectF BJImageCropper::crop() const
{
    // At a scale of 0.5 a display rectangle at (50, 40) of 100 by 80 becomes (100, 80) with 200 by
    // 160. A negative origin is then moved to 0 with the size kept.
    QRectF r(m_Rect.topLeft() / m_ImageScale, m_Rect.size() / m_ImageScale);
    if (r.x() < 0)
        r.moveLeft(0);
    if (r.y() < 0)
        r.moveTop(0);
    return r;
}

void BJImageCropper::setCrop(const QRectF& crop)
{
    m_Rect = QRectF(crop.topLeft() * m_ImageScale, crop.size() * m_ImageScale);
    // The rectangle is constrained here, so crop() may return something other than what was set.
    updateBounds();
}

QRectF BJImageCropper::unscaledCrop() const
{
    const QRectF r = crop();
    return QRectF(r.topLeft() * m_ImageScale, r.size() * m_ImageScale);
}

void BJImageCropper::setWidthHeightRate(double rate)
{
    m_WidthHeightRate = rate;
    countAndChangeCrop();
}

void BJImageCropper::countAndChangeCrop()
{
    // A rate of 0 or less means no fixed ratio and leaves the rectangle alone. The ratio is
    // applied once per call; later drags do not hold to it.
    if (m_WidthHeightRate <= 0)
        return;
    m_Rect = CImageCropGeometry::ratioRect(QSizeF(m_ImageView->size()), m_WidthHeightRate);
    updateBounds();
}

QImage BJImageCropper::getCroppedImage() const
{
    // Takes the rectangle in picture coordinates, not m_Rect, because the image is not scaled to
    // the display.
    return CImageCropGeometry::croppedImage(image(), crop());
}

void BJImageCropper::copyAndRemoveSuperViewGesture()
{
    // Those of the page around it too, so that a drag of the frame never
    // closes the page.
    if (parentWidget())
        m_SuperGestures.suspend(parentWidget(), true);
}

void BJImageCropper::clearAndAddSuperViewGesture()
{
    m_SuperGestures.restore();
}

// Stores the rectangle unconstrained and leaves the views where they are; the touch methods call
// updateBounds afterwards.
void BJImageCropper::setCropRect(const QRectF& rect)
{
    m_Rect = rect;
}

// Moves the sides belonging to the current handle to the finger while the opposite sides stay.
// From (50, 40) with 100 by 80, dragging the top-left corner to (70, 60) gives 80 by 60, with
// right still 150 and bottom 120. A corner counts for two sides, so two of the four branches run.
void BJImageCropper::dragHandleTo(const QPointF& finger)
{
    if (!m_CurrentDragView)
        return;
    // A mouse keeps reporting beyond the picture: the side stops at its edge.
    const double fx = qBound(0.0, finger.x(), double(m_ImageView->width()));
    const double fy = qBound(0.0, finger.y(), double(m_ImageView->height()));
    QRectF r = m_Rect;
    const double right = r.x() + r.width();
    const double bottom = r.y() + r.height();
    const bool top = m_CurrentDragView == topView || m_CurrentDragView == topLeftView || m_CurrentDragView == topRightView;
    const bool bot = m_CurrentDragView == bottomView || m_CurrentDragView == bottomLeftView
                     || m_CurrentDragView == bottomRightView;
    const bool left = m_CurrentDragView == leftView || m_CurrentDragView == topLeftView
                      || m_CurrentDragView == bottomLeftView;
    const bool rgt = m_CurrentDragView == rightView || m_CurrentDragView == topRightView
                     || m_CurrentDragView == bottomRightView;
    if (top)
        r = QRectF(r.x(), fy, r.width(), bottom - fy);
    if (bot)
        r.setHeight(fy - r.y());
    if (left)
        r = QRectF(fx, r.y(), right - fx, r.height());
    if (rgt)
        r.setWidth(fx - r.x());
    setCropRect(r);
}

// Spans the rectangle between two fingers: a corner handle takes both axes, a side handle only its
// own. No handle means no change.
void BJImageCropper::spanWithTwo(const QPointF& a, const QPointF& b)
{
    const bool corner = m_CurrentDragView == topLeftView || m_CurrentDragView == topRightView
                        || m_CurrentDragView == bottomLeftView || m_CurrentDragView == bottomRightView;
    const double dx = std::abs(a.x() - b.x());
    const double dy = std::abs(a.y() - b.y());
    QRectF r = m_Rect;
    if (corner) {
        r = QRectF(qMin(a.x(), b.x()), qMin(a.y(), b.y()), dx, dy);
    } else if (m_CurrentDragView == topView || m_CurrentDragView == bottomView) {
        // Fingers close together are ignored unless the rectangle is already low: at a height of
        // 100, a gap of 20 changes nothing and one of 40 sets 40.
        if (dy > 30 || r.height() < 45)
            r = QRectF(r.x(), qMin(a.y(), b.y()), r.width(), dy);
    } else if (m_CurrentDragView == leftView || m_CurrentDragView == rightView) {
        if (dx > 30 || r.width() < 45)
            r = QRectF(qMin(a.x(), b.x()), r.y(), dx, r.height());
    }
    setCropRect(r);
}

void BJImageCropper::touchesBegan(const QList<QPointF>& points)
{
    copyAndRemoveSuperViewGesture();
    emit cropChanged();
    if (points.size() >= 2) {
        // Two fingers landing together inside the rectangle scale it. If one was down before, its
        // choice of panning or handle stays in force.
        if (currentTouches == 0 && m_Rect.contains(points.at(0)) && m_Rect.contains(points.at(1)))
            m_IsPanning = true;
        currentTouches = 2;
    } else if (points.size() == 1) {
        const QPointF p = points.first();
        currentTouches = 1;
        m_IsPanning = false;
        m_CurrentDragView = nullptr;
        // Only the inside, 20 away from each side, moves the rectangle; the rim is left for the
        // handles.
        if (m_Rect.adjusted(20, 20, -20, -20).contains(p)) {
            m_IsPanning = true;
            panTouch = p;
        } else {
            struct HandleGrowth {
                QWidget* view;
                double dx, dy;
            };
            // The first match wins, so corners come before sides: their enlarged areas overlap,
            // and a side listed first would take touches meant for a corner.
            const HandleGrowth order[] = {
                {topLeftView, 20, 20}, {topRightView, 20, 20}, {bottomLeftView, 20, 20}, {bottomRightView, 20, 20},
                {topView, 0, 20},      {bottomView, 0, 20},    {leftView, 20, 0},       {rightView, 20, 0},
            };
            for (const HandleGrowth& h : order) {
                if (QRectF(h.view->geometry()).adjusted(-h.dx, -h.dy, h.dx, h.dy).contains(p)) {
                    m_CurrentDragView = h.view;
                    break;
                }
            }
            // A finger on the shade itself pulls the side to it at once; one in the enlarged
            // margin only picks the handle until it moves.
            if (m_CurrentDragView && QRectF(m_CurrentDragView->geometry()).contains(p))
                dragHandleTo(p);
        }
    }
    updateBounds();
}

void BJImageCropper::touchesMoved(const QList<QPointF>& points)
{
    emit cropChanged();
    if (points.size() >= 2) {
        const QPointF a = points.at(0), b = points.at(1);
        if (m_IsPanning) {
            const double distance = cropperDistance(a, b);
            // The first move of a pair only records the distance. Later, going from 100 to 120
            // gives 1.2, so 100 by 80 becomes 120 by 96 about the same centre; a step leaving the
            // limits is skipped.
            if (scaleDistance > 0) {
                const double k = distance / scaleDistance;
                const double w = m_Rect.width() * k;
                const double h = m_Rect.height() * k;
                if (w >= 50 && h >= 50 && w <= m_ImageView->width() && h <= m_ImageView->height()) {
                    const QPointF c = m_Rect.center();
                    m_Rect = QRectF(c.x() - w / 2, c.y() - h / 2, w, h);
                }
            }
            scaleDistance = distance;
        } else {
            spanWithTwo(a, b);
        }
    } else if (points.size() == 1) {
        const QPointF p = points.first();
        if (m_IsPanning) {
            m_Rect.translate(p - panTouch);
            panTouch = p;
        } else {
            dragHandleTo(p);
        }
    }
    updateBounds();
}

void BJImageCropper::touchesEnded(int remaining)
{
    clearAndAddSuperViewGesture();
    // Forgets the distance, or the next pair would scale against the old one.
    scaleDistance = 0;
    currentTouches = remaining;
    if (remaining == 0) {
        m_IsPanning = false;
        m_CurrentDragView = nullptr;
    }
}

void BJImageCropper::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        touchesBegan({event->position()});
}

void BJImageCropper::mouseMoveEvent(QMouseEvent* event)
{
    // A move event carries no single button, so the held buttons are tested.
    if (event->buttons() & Qt::LeftButton)
        touchesMoved({event->position()});
}

void BJImageCropper::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        touchesEnded(0);
}

bool BJImageCropper::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* touch = static_cast<QTouchEvent*>(event);
        QList<QPointF> down;
        int pressed = 0;
        // Collects the fingers still down. A new press passes all of them to touchesBegan, while a
        // lift with others remaining counts as a move.
        for (const QEventPoint& p : touch->points()) {
            if (p.state() != QEventPoint::Released)
                down << p.position();
            pressed += p.state() == QEventPoint::Pressed;
        }
        if (event->type() == QEvent::TouchEnd || down.isEmpty())
            touchesEnded(0);
        else if (pressed > 0)
            touchesBegan(down);
        else
            touchesMoved(down);
        event->accept();
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

void BJImageCropper::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_ImageView->setGeometry(rect());
    // m_Rect keeps its display coordinates and is only constrained to the new size.
    updateBounds();
}
