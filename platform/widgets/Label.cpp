/*
 * Measures and paints plain text, either on one line that may shrink and is then elided, or
 * wrapped to the width. Measuring uses the widget's own font, while painting uses the font from
 * effectiveFont(), so shrinking never feeds back into the size hint. Setters that change the
 * measured size also tell the layout; the others only repaint.
 */
#include "platform/widgets/Label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

namespace platform {

Label::Label(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

Label::Label(const QString& text, QWidget* parent) : Label(parent)
{
    m_Text = text;
}

void Label::setText(const QString& text)
{
    if (text == m_Text)
        return;
    m_Text = text;
    updateGeometry();
    update();
}

void Label::setTextColor(const QColor& c)
{
    m_TextColor = c;
    update();
}

void Label::setShadowColor(const QColor& c)
{
    m_ShadowColor = c;
    update();
}

void Label::setShadowOffset(const QPointF& o)
{
    m_ShadowOffset = o;
    update();
}

void Label::setAlignment(Qt::Alignment a)
{
    m_Alignment = a;
    update();
}

void Label::setAdjustsFontSizeToFitWidth(bool on)
{
    m_AdjustsFont = on;
    update();
}

void Label::setNumberOfLines(int n)
{
    m_Lines = n;
    updateGeometry();
    update();
}

// The pattern is dropped because paintEvent() prefers it and would hide the new colour.
void Label::setBackgroundColor(const QColor& c)
{
    m_Background = c;
    m_Pattern = QImage();
    update();
}

void Label::setBackgroundPattern(const QImage& image)
{
    m_Pattern = image;
    update();
}

void Label::setAlpha(qreal a)
{
    m_Alpha = a;
    update();
}

// Scales the font by available width over text width, down to a floor. At size 20 with scale 0.5,
// text 160 wide in a label 100 wide gives 12.5; text 300 wide would give 6.7, so the floor of 10
// holds and paintEvent() elides the rest.
QFont Label::effectiveFont() const
{
    QFont f = font();
    if (!m_AdjustsFont || m_Lines != 1 || m_Text.isEmpty() || width() <= 0)
        return f;
    const qreal avail = width();
    qreal w = QFontMetricsF(f).horizontalAdvance(m_Text);
    if (w <= avail)
        return f;
    // A font set in pixels reports a point size of -1, so its pixel size is the base, and the
    // result is written back in the same unit.
    const qreal base = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize();
    const qreal minSize = qMax<qreal>(4, base * m_MinimumScale);
    qreal size = base * avail / w;
    size = qMax(minSize, size);
    if (f.pointSizeF() > 0)
        f.setPointSizeF(size);
    else
        f.setPixelSize(qMax(1, int(size)));
    return f;
}

QSizeF Label::textSize() const
{
    if (m_Text.isEmpty())
        return QSizeF(0, 0);
    QFontMetricsF fm(font());
    if (m_Lines == 1)
        return QSizeF(fm.horizontalAdvance(m_Text), fm.height());
    // Wrapped text is measured at the label's current width, so the result changes as the label is
    // resized. Before it has a width, 10000 stands in and in practice only line breaks split the
    // text.
    const QRectF r = fm.boundingRect(QRectF(0, 0, width() > 0 ? width() : 10000, 100000),
                                     Qt::TextWordWrap | int(m_Alignment), m_Text);
    return r.size();
}

// Rounds up and adds 2 to the width. Empty text still gets the height of one line, so a label does
// not collapse when its text is cleared.
QSize Label::sizeHint() const
{
    const QSizeF s = textSize();
    return QSize(int(std::ceil(s.width())) + 2, qMax(int(std::ceil(s.height())), QFontMetrics(font()).height()));
}

// Measures for the width offered by the layout, not the current one, with the same wrapping flags
// that painting uses.
int Label::heightForWidth(int width) const
{
    const int lineHeight = QFontMetrics(font()).height();
    if (m_Text.isEmpty() || width <= 0)
        return lineHeight;
    const QRectF r = QFontMetricsF(font()).boundingRect(QRectF(0, 0, width, 100000),
                                                        Qt::TextWordWrap | int(m_Alignment), m_Text);
    return qMax(int(std::ceil(r.height())), lineHeight);
}

void Label::sizeToFit()
{
    resize(sizeHint());
}

// The font is set through QWidget, not a setter here, so this event is where a new font reaches
// the layout.
void Label::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

// Qt sends the release to the widget that was pressed even if the pointer has left it, so the
// position decides whether it counts as a tap.
void Label::mouseReleaseEvent(QMouseEvent* event)
{
    if (rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    QWidget::mouseReleaseEvent(event);
}

void Label::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setOpacity(m_Alpha);
    if (!m_Pattern.isNull())
        p.fillRect(rect(), QBrush(m_Pattern));
    else if (m_Background.isValid() && m_Background.alpha() > 0)
        p.fillRect(rect(), m_Background);
    if (m_Text.isEmpty())
        return;
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont f = effectiveFont();
    p.setFont(f);
    int flags = int(m_Alignment);
    QString text = m_Text;
    if (m_Lines == 1) {
        // Line breaks become spaces so that all the text shares the one line before it is elided.
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text = QFontMetricsF(f).elidedText(text, Qt::ElideRight, width());
        flags |= Qt::TextSingleLine;
    } else {
        flags |= Qt::TextWordWrap;
    }
    // Drawn before the text so that the text lies on top; with no offset the text would cover it.
    if (m_ShadowColor.isValid() && !m_ShadowOffset.isNull()) {
        p.setPen(m_ShadowColor);
        p.drawText(QRectF(rect()).translated(m_ShadowOffset), flags, text);
    }
    p.setPen(m_TextColor);
    p.drawText(QRectF(rect()), flags, text);
}

} // namespace platform
