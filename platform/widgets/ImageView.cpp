/*
 * Paints one image inside a rounded shape, in the order background, picture, border. The setters
 * store a value and schedule a repaint, and paintEvent() works out the picture's rectangle afresh
 * from the content mode and the current size. Sizes come from the image's point size, not from its
 * raw pixels.
 */
#include "platform/widgets/ImageView.h"

#include "platform/core/ImageRendering.h"

#include <QPainter>
#include <QPainterPath>

namespace platform {

ImageView::ImageView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

ImageView::ImageView(const QImage& image, QWidget* parent) : ImageView(parent)
{
    m_Image = image;
    const QSizeF s = ImageRendering::pointSize(image);
    resize(s.toSize());
}

// The view keeps its present size; only the size hint changes, which a layout may act on.
void ImageView::setImage(const QImage& image)
{
    m_Image = image;
    updateGeometry();
    update();
}

void ImageView::setTintColor(const QColor& color)
{
    m_Tint = color;
    update();
}

void ImageView::setContentMode(ContentMode mode)
{
    m_Mode = mode;
    update();
}

void ImageView::setBackgroundColor(const QColor& color)
{
    m_Background = color;
    update();
}

void ImageView::setCornerRadius(qreal radius)
{
    m_CornerRadius = radius;
    update();
}

void ImageView::setBorder(qreal width, const QColor& color)
{
    m_BorderWidth = width;
    m_BorderColor = color;
    update();
}

// The attribute means the opposite of the argument, hence the negation.
void ImageView::setUserInteractionEnabled(bool on)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !on);
}

QSize ImageView::sizeHint() const
{
    return ImageRendering::pointSize(m_Image).toSize();
}

void ImageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(r, m_CornerRadius, m_CornerRadius);
    // Everything painted below is cut to this shape, including a picture larger than the view.
    p.setClipPath(shape);
    if (m_Background.isValid() && m_Background.alpha() > 0)
        p.fillRect(r, m_Background);
    if (!m_Image.isNull() && !r.isEmpty()) {
        const QSizeF s = ImageRendering::pointSize(m_Image);
        QRectF target = r;
        switch (m_Mode) {
        case ContentMode::ScaleToFill:
            break;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            const qreal kx = r.width() / s.width();
            const qreal ky = r.height() / s.height();
            // The smaller factor fits the whole picture, the larger leaves no gap. A 100x50
            // picture in a 200x200 view has factors 2 and 4: fit gives 200x100 starting at y 50,
            // fill gives 400x200 starting at x -100, with both sides clipped.
            const qreal k = m_Mode == ContentMode::ScaleAspectFit ? qMin(kx, ky) : qMax(kx, ky);
            const QSizeF t = s * k;
            target = QRectF(r.center().x() - t.width() / 2, r.center().y() - t.height() / 2, t.width(), t.height());
            break;
        }
        case ContentMode::Center:
            target = QRectF(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(), s.height());
            break;
        }
        ImageRendering::draw(p, target, m_Image, tintColor());
    }
    if (m_BorderWidth > 0 && m_BorderColor.isValid()) {
        // A stroke is centred on its path, so the path moves in by half the width to keep the
        // border inside the bounds. With width 4 and radius 10 the path has inset 2 and radius 8,
        // and its outer edge follows the clip's radius of 10.
        const qreal half = m_BorderWidth / 2;
        p.setPen(QPen(m_BorderColor, m_BorderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(half, half, -half, -half), qMax<qreal>(0, m_CornerRadius - half),
                          qMax<qreal>(0, m_CornerRadius - half));
    }
}

} // namespace platform
