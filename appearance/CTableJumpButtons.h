#pragma once
#include <QColor>
#include <QObject>

#include <functional>

class QWidget;
namespace platform {
class Button;
class TableView;
} // namespace platform

// Two round floating buttons over a long list: one jumps to the first row,
// the other to the last. They show 0.1 s after the last scroll, only when the
// list is more than twice as high as the table and the end they lead to is
// out of sight; such a list leaves a strip at its right free for them.
class CTableJumpButtons : public QObject {
    Q_OBJECT
public:
    // rowCount gives the rows of the first section; the buttons live in parent.
    CTableJumpButtons(platform::TableView* table, QWidget* parent, const QColor& tint,
                      std::function<int()> rowCount);

    platform::Button* up() const { return m_Up; }
    platform::Button* down() const { return m_Down; }

    // Places the buttons at x, 10 points inside the table's top and bottom.
    void place(int x);
    // In the strip at the table's right edge that a long list leaves free
    // of rows (the margin is no longer used).
    void placeFromRight(int rightMargin);
    void restyle(const QColor& tint);
    void delayCheck();
    void check();
    void onUp();
    void onDown();

    static constexpr int kSize = 40;
    // The strip a long list keeps free for them.
    static constexpr int kGutter = kSize + 8;

private:
    platform::TableView* m_Table;
    platform::Button* m_Up = nullptr;
    platform::Button* m_Down = nullptr;
    std::function<int()> m_RowCount;
};
