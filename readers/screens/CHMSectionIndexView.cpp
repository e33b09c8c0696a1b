/*
 * Draws the group names as one vertically centred column and turns a press or drag over it into a
 * group index for the callback. Painting and hit testing work out the same row height and top, so
 * the two must change together. The last index reported is remembered, which keeps a drag within
 * one name from reporting it again.
 */
#include "readers/screens/CHMSectionIndexView.h"

#include "platform/widgets/KeepsTouches.h"

#include <QMouseEvent>
#include <QPainter>

CHMSectionIndexView::CHMSectionIndexView(QWidget* parent) : QWidget(parent)
{
    platform::setKeepsTouches(this);
    setAttribute(Qt::WA_TranslucentBackground);
}

void CHMSectionIndexView::setTitles(const QStringList& titles)
{
    m_Titles = titles;
    update();
}

void CHMSectionIndexView::setTextColor(const QColor& color)
{
    m_TextColor = color;
    update();
}

qreal CHMSectionIndexView::rowHeight() const
{
    // At most 16 points a title; smaller when they do not fit.
    return m_Titles.isEmpty() ? 0 : qMin<qreal>(16, qreal(height()) / m_Titles.size());
}

int CHMSectionIndexView::indexAt(const QPoint& point) const
{
    const qreal h = rowHeight();
    if (h <= 0)
        return -1;
    const qreal top = (height() - h * m_Titles.size()) / 2;
    const int i = int((point.y() - top) / h);
    // With a height of 320 and 10 titles the column starts at 80: y 79 gives int(-0.06), which is
    // 0, so only the test against top refuses it.
    return point.y() >= top && i >= 0 && i < m_Titles.size() ? i : -1;
}

void CHMSectionIndexView::choose(int index)
{
    if (index < 0 || index >= m_Titles.size() || index == m_Last)
        return;
    m_Last = index;
    if (m_OnChoose)
        m_OnChoose(index);
}

void CHMSectionIndexView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const qreal h = rowHeight();
    const qreal top = (height() - h * m_Titles.size()) / 2;
    QFont f = font();
    f.setPixelSize(qMax(7, int(h * 0.75)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(m_TextColor.isValid() ? m_TextColor : palette().color(QPalette::Text));
    for (int i = 0; i < m_Titles.size(); ++i)
        p.drawText(QRectF(0, top + i * h, width(), h), Qt::AlignCenter, m_Titles[i]);
}

void CHMSectionIndexView::mousePressEvent(QMouseEvent* event)
{
    // Forgetting the last index lets a new press on the same name report it again.
    m_Last = -1;
    choose(indexAt(event->position().toPoint()));
}

void CHMSectionIndexView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        choose(indexAt(event->position().toPoint()));
}
