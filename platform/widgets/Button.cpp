/*
 * Paints a button whose look depends on its state. The setters store titles, colours and pictures
 * per state and ask for a repaint; painting works out the current state, picks each value with a
 * fallback to the normal one, and draws in layers from the background up to the focus ring. Layout
 * uses the same title, image and gap, but only for the normal state, so the preferred size doesn't
 * change while the button is pressed.
 */
#include "platform/widgets/Button.h"

#include "platform/core/ImageRendering.h"
#include "platform/widgets/FocusRing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace platform {

Button::Button(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab (not by a click, which leaves the focus where it is).
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

template <typename T>
T Button::lookup(const QHash<int, T>& map, State state) const
{
    auto it = map.find(int(state));
    if (it != map.end())
        return it.value();
    // Selected and highlighted together (4 | 1 = 5) falls back to Selected before Normal, so a
    // selected button keeps its selected look while pressed. An entry that holds an empty value
    // still counts as found and stops the fallback.
    if (state == (Selected | Highlighted)) {
        it = map.find(int(Selected));
        if (it != map.end())
            return it.value();
    }
    return map.value(int(Normal));
}

Button::State Button::currentState() const
{
    // Disabled wins over the rest: a disabled button that is also selected uses the disabled
    // values, or the normal ones if none are set.
    if (!isEnabled())
        return Disabled;
    if (isHighlighted() && m_Selected)
        return State(Selected | Highlighted);
    if (isHighlighted())
        return Highlighted;
    if (m_Selected)
        return Selected;
    return Normal;
}

void Button::setTitle(const QString& title, State state)
{
    m_Titles[int(state)] = title;
    // Only the normal title reaches the base class, so text() doesn't follow the state.
    if (state == Normal)
        QAbstractButton::setText(title);
    updateGeometry();
    update();
}

QString Button::title(State state) const
{
    return m_Titles.value(int(state));
}

QString Button::currentTitle() const
{
    return lookup(m_Titles, currentState());
}

void Button::setTitleColor(const QColor& color, State state)
{
    m_TitleColors[int(state)] = color;
    update();
}

QColor Button::titleColor(State state) const
{
    return m_TitleColors.value(int(state));
}

void Button::setTitleShadowColor(const QColor& color, State state)
{
    m_ShadowColors[int(state)] = color;
    update();
}

QColor Button::titleShadowColor(State state) const
{
    return m_ShadowColors.value(int(state));
}

void Button::setImage(const QImage& image, State state)
{
    m_Images[int(state)] = image;
    updateGeometry();
    update();
}

QImage Button::image(State state) const
{
    return m_Images.value(int(state));
}

void Button::setBackgroundImage(const QImage& image, State state, const QMargins& caps)
{
    // Removing the entry, rather than storing a null picture, lets lookup() fall back to the
    // normal background.
    if (image.isNull())
        m_Backgrounds.remove(int(state));
    else
        m_Backgrounds[int(state)] = image;
    // One set of caps serves the backgrounds of all states; the last call decides.
    m_BackgroundCaps = caps;
    update();
}

QImage Button::backgroundImage(State state) const
{
    return m_Backgrounds.value(int(state));
}

void Button::setBorder(qreal width, const QColor& color, qreal cornerRadius)
{
    m_BorderWidth = width;
    m_BorderColor = color;
    m_CornerRadius = cornerRadius;
    update();
}

QSize Button::sizeHint() const
{
    const QString t = lookup(m_Titles, Normal);
    const QImage img = lookup(m_Images, Normal);
    QFontMetricsF fm(font());
    qreal w = t.isEmpty() ? 0 : fm.horizontalAdvance(t);
    qreal h = t.isEmpty() ? 0 : fm.height();
    if (!img.isNull()) {
        const QSizeF s = ImageRendering::pointSize(img);
        // The 4 is the gap that paintEvent() leaves between image and title. A 20 wide image and a
        // 40.3 wide title give 64.3, rounded up to 65, plus 8 of padding: 73 without insets.
        w += s.width() + (t.isEmpty() ? 0 : 4);
        h = qMax(h, s.height());
    }
    return QSize(int(std::ceil(w)) + m_Insets.left() + m_Insets.right() + 8,
                 int(std::ceil(h)) + m_Insets.top() + m_Insets.bottom() + 8);
}

void Button::enterEvent(QEnterEvent* event)
{
    m_Hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void Button::leaveEvent(QEvent* event)
{
    m_Hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void Button::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Applies to all layers below; a disabled button with alpha 0.5 is drawn at 0.225.
    p.setOpacity(m_Alpha * (isEnabled() ? 1.0 : 0.45));
    const State st = currentState();
    const QRectF r = QRectF(rect());
    QPainterPath clip;
    if (m_CornerRadius > 0)
        clip.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), m_CornerRadius, m_CornerRadius);
    else
        clip.addRect(r);

    if (m_Background.isValid() && m_Background.alpha() > 0)
        p.fillPath(clip, m_Background);
    const QImage bg = lookup(m_Backgrounds, st);
    if (!bg.isNull()) {
        p.save();
        p.setClipPath(clip);
        ImageRendering::drawStretched(p, r, bg, m_BackgroundCaps, tintColor());
        p.restore();
    }
    // The press shade is for buttons without glow or background picture. With either of them, a
    // pressed button under the pointer still gets the weaker hover shade from the next branch.
    if (isHighlighted() && !m_Glow && bg.isNull()) {
        QColor shade = tintColor();
        shade.setAlphaF(0.10);
        p.fillPath(clip, shade);
    } else if (m_Hover && isEnabled()) {
        QColor shade = tintColor();
        shade.setAlphaF(0.05);
        p.fillPath(clip, shade);
    }
    if (m_Glow && isHighlighted()) {
        QRadialGradient g(r.center(), qMax(r.width(), r.height()) / 2);
        g.setColorAt(0, QColor(255, 255, 255, 170));
        g.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillPath(clip, g);
    }

    const QRectF content = r.marginsRemoved(QMarginsF(m_Insets));
    const QString t = lookup(m_Titles, st);
    const QImage img = lookup(m_Images, st);
    QColor color = lookup(m_TitleColors, st);
    if (!color.isValid())
        color = tintColor();
    QFont f = font();
    QFontMetricsF fm(f);
    qreal tw = t.isEmpty() ? 0 : fm.horizontalAdvance(t);
    QSizeF is = img.isNull() ? QSizeF() : ImageRendering::pointSize(img);
    if (!img.isNull() && (is.width() > content.width() || is.height() > content.height())) {
        // The smaller ratio keeps the proportions: a 40x20 image in a 20x20 area gets k = 0.5 and
        // becomes 20x10. Images that fit are never enlarged.
        const qreal k = qMin(content.width() / is.width(), content.height() / is.height());
        is *= k;
    }
    const qreal gap = (!t.isEmpty() && !img.isNull()) ? 4 : 0;
    if (m_AdjustsFont && tw > 0 && tw + is.width() + gap > content.width()) {
        // With 100 of width, a 20 wide image and the gap of 4, a title of 152 is scaled by 76 /
        // 152 = 0.5. Longer titles stop at that half size and are elided below.
        const qreal scale = qMax<qreal>(0.5, (content.width() - is.width() - gap) / tw);
        // A font set in pixels reports a point size of -1, so it has to be scaled by its pixel
        // size.
        if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() * scale);
        else
            f.setPixelSize(qMax(1, int(f.pixelSize() * scale)));
        fm = QFontMetricsF(f);
        tw = fm.horizontalAdvance(t);
    }
    const qreal total = is.width() + gap + tw;
    // Image, gap and title are centred as one group; a group wider than the content starts at its
    // left edge, so the cut falls on the title.
    qreal x = content.left() + qMax<qreal>(0, (content.width() - total) / 2);
    if (m_TitleAlignment & Qt::AlignLeft)
        x = content.left();
    if (!img.isNull()) {
        const QRectF ir(x, content.top() + (content.height() - is.height()) / 2, is.width(), is.height());
        ImageRendering::draw(p, ir, img, color);
        x += is.width() + gap;
    }
    if (!t.isEmpty()) {
        p.setFont(f);
        const QString shown = fm.elidedText(t, m_TitleElide, qMax<qreal>(0, content.right() - x));
        const QRectF tr(x, content.top(), content.right() - x, content.height());
        const QColor shadow = lookup(m_ShadowColors, st);
        // The shadow needs both a valid colour and an offset; it is drawn first so that the title
        // lies over it.
        if (shadow.isValid() && !m_ShadowOffset.isNull()) {
            p.setPen(shadow);
            p.drawText(tr.translated(m_ShadowOffset), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        }
        p.setPen(color);
        p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    if (m_BorderWidth > 0 && m_BorderColor.isValid()) {
        QPen pen(m_BorderColor, m_BorderWidth);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The pen is centred on its path, so insetting by half its width keeps the whole border
        // inside the widget.
        const qreal half = m_BorderWidth / 2;
        p.drawRoundedRect(r.adjusted(half, half, -half, -half), m_CornerRadius, m_CornerRadius);
    }
    if (FocusRing::shows(this))
        FocusRing::paint(p, r, qMax<qreal>(m_CornerRadius, 4));
}

} // namespace platform
