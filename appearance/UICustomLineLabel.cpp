/*
 * Lets the base class draw the label, then adds a one-point line placed by lineRectFor() from the
 * line type, the alignment and the measured text width. A mouse release inside the label sends the
 * link, or the text when there is no link, to the delegate.
 */
#include "appearance/UICustomLineLabel.h"

#include "appearance/CSkinManager.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

UICustomLineLabel::UICustomLineLabel(QWidget* parent) : platform::Label(parent)
{
    initBaseInterface();
}

// Resets colour, type and link; calling it again discards what the setters stored, apart from the
// delegate.
void UICustomLineLabel::initBaseInterface()
{
    m_LineColor = CSkinManager::getSkinManager()->textColor();
    m_LineType = Bottom;
    m_LinkURL.clear();
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void UICustomLineLabel::setLineType(int type)
{
    m_LineType = type;
    update();
}

void UICustomLineLabel::setLineColor(const QColor& color)
{
    m_LineColor = color;
    update();
}

QRectF UICustomLineLabel::lineRectFor(int lineType, Qt::Alignment alignment, const QSizeF& size, qreal textWidth)
{
    qreal y = 0;
    switch (lineType) {
    case Top:
        y = 2;
        break;
    case Middle:
        y = size.height() / 2;
        break;
    case Bottom:
        y = size.height() - 2;
        break;
    // None and unknown types give an empty rectangle, which paintEvent() takes as nothing to draw.
    default:
        return {};
    }
    // The line follows the text: 80 points of text in a 200-point label start at 120 when
    // right-aligned, 60 when centred and 0 otherwise.
    qreal x = 0;
    if (alignment & Qt::AlignRight)
        x = size.width() - textWidth;
    else if (alignment & Qt::AlignHCenter)
        x = (size.width() - textWidth) / 2;
    return QRectF(x, y, textWidth, 1);
}

QRectF UICustomLineLabel::lineRect() const
{
    const qreal w = QFontMetricsF(effectiveFont()).horizontalAdvance(text());
    return lineRectFor(m_LineType, alignment(), QSizeF(size()), w);
}

void UICustomLineLabel::paintEvent(QPaintEvent* event)
{
    platform::Label::paintEvent(event);
    const QRectF line = lineRect();
    if (line.isEmpty())
        return;
    QPainter p(this);
    QColor c = m_LineColor;
    c.setAlphaF(1);
    p.fillRect(line, c);
}

void UICustomLineLabel::mouseReleaseEvent(QMouseEvent* event)
{
    platform::Label::mouseReleaseEvent(event);
    if (m_Delegate && rect().contains(event->position().toPoint()))
        m_Delegate->openUrl(m_LinkURL.isEmpty() ? text() : m_LinkURL);
}
