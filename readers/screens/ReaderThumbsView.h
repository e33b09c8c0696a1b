#pragma once
#include <QHash>
#include <QImage>
#include <QScrollArea>
#include <QSize>
#include <QTimer>

#include <functional>

// A scrolling grid of page thumbnails in cells of one size: each cell shows
// its picture, its text and, when marked, a bookmark ribbon. A click selects
// a cell; holding the button half a second (or the right button) presses it.
class ReaderThumbsView : public QScrollArea {
    Q_OBJECT
public:
    explicit ReaderThumbsView(QWidget* parent = nullptr);

    struct Cell {
        QString text;
        bool bookmark = false;
        QImage image;
    };
    // How many cells there are, and how a cell is filled.
    std::function<int()> count;
    std::function<Cell(int index)> fill;
    std::function<void(int index)> didSelect;
    std::function<void(int index)> didPress;

    void setThumbSize(const QSize& size);
    QSize thumbSize() const { return m_ThumbSize; }
    // The biggest picture a cell shows.
    QSize maximumContentSize() const { return m_ThumbSize - QSize(8, 24); }
    void reloadThumbsCenterOnIndex(int index);
    void reloadThumbsContentOffset(const QPoint& offset);
    QPoint insetContentOffset() const;
    void refreshThumbWithIndex(int index);
    // A filled cell's picture arrived.
    void showImage(int index, const QImage& image);
    // Where a cell lies in the grid's own coordinates; the cell at a point.
    QRect cellRect(int index) const;
    int indexAt(const QPoint& gridPoint) const;
    int columns() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void paintGrid(QPainter& painter, const QRect& area);
    QSize m_ThumbSize{160, 160};
    QWidget* m_Grid = nullptr;
    QHash<int, Cell> m_Cells;
    int m_PressIndex = -1;
    bool m_Pressed = false;
    QTimer m_LongPress;
};
