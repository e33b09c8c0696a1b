/*
 * Draws ruled paper behind an editable plain text: ruleLines works out the line positions from the
 * font and scroll offset, and paintEvent draws them before the base class paints the text over
 * them.
 */
#include "readers/screens/NoteView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>

NoteView::NoteView(QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("noteView"));
    QFont font(QStringLiteral("Times New Roman"), 12);
    font.setStyleHint(QFont::Serif);
    font.setBold(true);
    setFont(font);
    setFrameShape(QFrame::NoFrame);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);
}

QList<qreal> NoteView::ruleLines() const
{
    const qreal leading = QFontMetricsF(font()).lineSpacing();
    QList<qreal> lines;
    if (leading <= 0)
        return lines;
    // The text's first line sits below the document margin; the rules follow
    // its baseline grid as the text scrolls.
    const qreal top = contentOffset().y() + document()->documentMargin();
    // A plain text document gives its height in lines, not pixels, hence the factor. This only
    // sets a generous upper bound, as the loop stops at the view's bottom.
    const qreal contentHeight = document()->size().height() * leading + viewport()->height();
    const int n = int((contentHeight + viewport()->height()) / leading);
    for (int i = 1; i < n; ++i) {
        // With top at 4 and a spacing of 20, the first rule lies at 24.5.
        const qreal y = top + leading * i + 0.5;
        if (y > viewport()->height())
            break;
        if (y >= 0)
            lines.append(y);
    }
    return lines;
}

void NoteView::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before the base class opens its own on the same
        // viewport.
        QPainter p(viewport());
        p.setPen(QPen(QColor(0, 0, 0, 51), 1));
        const qreal right = viewport()->width() - 10;
        for (qreal y : ruleLines())
            p.drawLine(QPointF(10, y), QPointF(right, y));
    }
    QPlainTextEdit::paintEvent(event);
}
