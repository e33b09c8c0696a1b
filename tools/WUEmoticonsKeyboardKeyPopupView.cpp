/*
 * Paints the balloon for a pressed key at a fixed size. setKey stores the title and kind and asks
 * for a repaint; paintEvent later draws the shape and the title from them.
 */
#include "tools/WUEmoticonsKeyboardKeyPopupView.h"

#include <QPainter>
#include <QPainterPath>

WUEmoticonsKeyboardKeyPopupView::WUEmoticonsKeyboardKeyPopupView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pressedKeyPopup"));
    // The balloon covers keys, and this lets mouse events through to them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(kWidth, kHeight);
}

void WUEmoticonsKeyboardKeyPopupView::setKey(const QString& title, bool textKey)
{
    m_Title = title;
    m_TextKey = textKey;
    update();
}

void WUEmoticonsKeyboardKeyPopupView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The head of the balloon, then its neck down over the key.
    const QRectF head(2, 2, kWidth - 4, 62);
    // Starts at y 50, above the head's lower edge at 64, so the two overlap and united gives one
    // outline with no line between them.
    const QRectF neck(kWidth / 2.0 - 20, 50, 40, kHeight - 52);
    QPainterPath balloon;
    balloon.addRoundedRect(head, 10, 10);
    QPainterPath stem;
    stem.addRoundedRect(neck, 6, 6);
    balloon = balloon.united(stem);
    p.setPen(QPen(QColor(120, 130, 140), 1));
    p.setBrush(QColor(250, 252, 253));
    p.drawPath(balloon);
    QFont font = m_TextKey ? QFont() : QFont(QStringLiteral("Noto Color Emoji"));
    font.setPixelSize(m_TextKey ? 18 : 44);
    p.setFont(font);
    p.setPen(QColor(30, 30, 30));
    // The head is 79 wide, so a text title is cut with an ellipsis at 73 pixels.
    const QString shown = m_TextKey ? QFontMetrics(font).elidedText(m_Title, Qt::ElideRight, int(head.width()) - 6)
                                    : m_Title;
    p.drawText(head, Qt::AlignCenter, shown);
}
