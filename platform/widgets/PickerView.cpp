/*
 * Shows a vertical wheel of row widgets that slides until the selected row lies in the middle
 * band. m_Selected is the chosen row, while m_Offset is the row position now at the centre and can
 * be fractional during an animation. Mouse, wheel and key input work out a target row, call
 * selectRow() and then emit didSelectRow(); a direct call to selectRow() emits nothing.
 */
#include "platform/widgets/PickerView.h"

#include "platform/widgets/Animation.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace platform {

PickerView::PickerView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void PickerView::setRows(int count, std::function<QWidget*(int)> viewForRow)
{
    for (auto& r : m_Rows) {
        if (r)
            r->deleteLater();
    }
    m_Rows.clear();
    for (int i = 0; i < count; ++i) {
        QWidget* w = viewForRow ? viewForRow(i) : nullptr;
        if (!w)
            w = new QWidget;
        w->setParent(this);
        // Clicks have to reach the picker itself, which finds the row from the position.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        w->show();
        m_Rows << QPointer<QWidget>(w);
    }
    // Keeps the old selection as far as the new count allows: row 7 becomes 4 when 5 rows are
    // left, and 0 when there are none.
    m_Selected = qBound(0, m_Selected, qMax(0, count - 1));
    place(m_Selected);
}

void PickerView::setRowHeight(int h)
{
    // The lower bound also keeps mouseReleaseEvent() from dividing by zero.
    m_RowHeight = qMax(10, h);
    place(m_Offset);
}

QWidget* PickerView::viewForRow(int row) const
{
    return row >= 0 && row < m_Rows.size() ? m_Rows[row].data() : nullptr;
}

void PickerView::selectRow(int row, bool animated)
{
    if (m_Rows.isEmpty())
        return;
    row = qBound(0, row, int(m_Rows.size()) - 1);
    const qreal from = m_Offset;
    m_Selected = row;
    QPointer<PickerView> self(this);
    Animation::animate(
        this, animated ? 0.25 : 0,
        [self, from, row](qreal t) {
            if (self)
                self->place(from + (row - from) * t);
        },
        {}, QEasingCurve::OutCubic);
    update();
}

void PickerView::place(qreal offset)
{
    m_Offset = offset;
    // With height 200 and row height 40, mid is 80. At offset 2, row 2 lies at 80 with full alpha,
    // row 3 at 120 with 0.7, and row 5 at 200, where it is hidden.
    const qreal mid = height() / 2.0 - m_RowHeight / 2.0;
    for (int i = 0; i < m_Rows.size(); ++i) {
        QWidget* w = m_Rows[i];
        if (!w)
            continue;
        const qreal y = mid + (i - offset) * m_RowHeight;
        w->setGeometry(0, int(y), width(), m_RowHeight);
        const qreal dist = std::abs(i - offset);
        setViewAlpha(w, qMax<qreal>(0.25, 1.0 - dist * 0.3));
        w->setVisible(y + m_RowHeight > 0 && y < height());
    }
    update();
}

void PickerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place(m_Offset);
}

void PickerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const qreal mid = height() / 2.0 - m_RowHeight / 2.0;
    p.fillRect(QRectF(0, mid, width(), m_RowHeight), QColor(128, 128, 128, 28));
    p.setPen(QColor(128, 128, 128, 80));
    p.drawLine(QPointF(0, mid), QPointF(width(), mid));
    p.drawLine(QPointF(0, mid + m_RowHeight), QPointF(width(), mid + m_RowHeight));
}

void PickerView::mouseReleaseEvent(QMouseEvent* event)
{
    const qreal mid = height() / 2.0 - m_RowHeight / 2.0;
    // Reverses the sum in place(): with mid 80, row height 40 and offset 2, a click at 130 gives
    // 3.25, so row 3. floor() matters above the first row, where -0.25 must become -1 and be
    // rejected, not 0.
    const int row = int(std::floor((event->position().y() - mid) / m_RowHeight + m_Offset));
    if (row >= 0 && row < m_Rows.size()) {
        selectRow(row, true);
        Q_EMIT didSelectRow(row);
    }
}

void PickerView::wheelEvent(QWheelEvent* event)
{
    const int step = event->angleDelta().y() > 0 ? -1 : 1;
    // Steps from m_Selected, not m_Offset, so turns made during an animation add up.
    const int row = qBound(0, m_Selected + step, int(m_Rows.size()) - 1);
    if (row != m_Selected) {
        selectRow(row, true);
        Q_EMIT didSelectRow(row);
    }
    event->accept();
}

void PickerView::keyPressEvent(QKeyEvent* event)
{
    int row = m_Selected;
    if (event->key() == Qt::Key_Up)
        --row;
    else if (event->key() == Qt::Key_Down)
        ++row;
    else
        return QWidget::keyPressEvent(event);
    row = qBound(0, row, int(m_Rows.size()) - 1);
    if (row != m_Selected) {
        selectRow(row, true);
        Q_EMIT didSelectRow(row);
    }
}

} // namespace platform
