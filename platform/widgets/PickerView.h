#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>

namespace platform {

// A one-column wheel of rows; the chosen row sits in the middle band. Rows
// are widgets made by the owner (few rows); a click or the wheel picks one.
class PickerView : public QWidget {
    Q_OBJECT
public:
    explicit PickerView(QWidget* parent = nullptr);

    // Rows are made by `viewForRow` (row index -> a new widget).
    void setRows(int count, std::function<QWidget*(int row)> viewForRow);
    int numberOfRows() const { return int(m_Rows.size()); }
    void setRowHeight(int h);
    int rowHeight() const { return m_RowHeight; }
    int selectedRow() const { return m_Selected; }
    void selectRow(int row, bool animated = false);
    QWidget* viewForRow(int row) const;

Q_SIGNALS:
    void didSelectRow(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void place(qreal offset);

    QList<QPointer<QWidget>> m_Rows;
    int m_RowHeight = 40;
    int m_Selected = 0;
    qreal m_Offset = 0;
};

} // namespace platform
