#pragma once
#include "platform/widgets/EndRoom.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QListView>
#include <QMargins>
#include <QPointer>
#include <QPointF>
#include <functional>
#include <vector>

class QTimer;

namespace platform {

class TableView;

struct IndexPath {
    int section = 0;
    int row = 0;
    bool operator==(const IndexPath& o) const { return section == o.section && row == o.row; }
    bool operator!=(const IndexPath& o) const { return !(*this == o); }
    bool isValid() const { return section >= 0 && row >= 0; }
};

// What one row shows. Rows are painted from this value; no widget per row.
struct TableViewCell {
    enum class Style { Default, Value1, Subtitle };
    enum class Accessory { None, DisclosureIndicator, DetailDisclosureButton, Checkmark, DetailButton };

    Style style = Style::Default;
    QString text;
    QString detailText;
    QImage image;
    QColor imageTint;            // tint for template images
    QFont font;                  // default when not set (pixel size 0)
    QFont detailFont;
    QColor textColor;
    QColor detailTextColor;
    QColor backgroundColor;      // invalid: clear
    QColor selectedBackgroundColor;
    QColor tintColor;            // accessories
    Accessory accessory = Accessory::None;
    // A picture shown in place of the standard accessory (a template
    // picture in accessoryImageTint).
    QImage accessoryImage;
    QColor accessoryImageTint;
    int indentationLevel = 0;
    qreal indentationWidth = 10;
    qreal imageSide = 0;         // 0: the image's own size, capped by the row
    bool selectable = true;
    Qt::TextElideMode textElideMode = Qt::ElideRight;
    // Custom painting over the standard content (or instead of it when
    // `replaceContent` is set).
    std::function<void(QPainter& painter, const QRect& rect, bool highlighted)> paint;
    bool replaceContent = false;
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView* tableView) { return 1; }
    virtual int numberOfRowsInSection(TableView* tableView, int section) = 0;
    virtual void cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath, TableViewCell& cell) = 0;
    virtual QString titleForHeaderInSection(TableView* tableView, int section) { return {}; }
    virtual QString titleForFooterInSection(TableView* tableView, int section) { return {}; }
    virtual QStringList sectionIndexTitlesForTableView(TableView* tableView) { return {}; }
    virtual int sectionForSectionIndexTitle(TableView* tableView, const QString& title, int index) { return index; }
    virtual bool canEditRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) { return true; }
    virtual void commitEditingStyle(TableView* tableView, int editingStyle, const IndexPath& indexPath) {}
    // Rows that may be dragged to a new place while the table is editing;
    // the move is told on release, within the row's section.
    virtual bool canMoveRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) { return false; }
    virtual void moveRowAtIndexPath(TableView* tableView, const IndexPath& from, const IndexPath& to) {}
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    // A negative answer takes the table's default.
    virtual qreal heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) { return -1; }
    // Every row is as high as any other: a layout asks the height of one row
    // only (a list of half a million rows is laid out in one turn).
    virtual bool rowsHaveOneHeight(TableView* tableView) { return false; }
    virtual qreal heightForHeaderInSection(TableView* tableView, int section) { return -1; }
    virtual qreal heightForFooterInSection(TableView* tableView, int section) { return -1; }
    virtual QWidget* viewForHeaderInSection(TableView* tableView, int section) { return nullptr; }
    virtual QWidget* viewForFooterInSection(TableView* tableView, int section) { return nullptr; }
    virtual void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) {}
    virtual void didDeselectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) {}
    virtual void accessoryButtonTappedForRowWithIndexPath(TableView* tableView, const IndexPath& indexPath) {}
    // 0 none, 1 delete, 2 insert.
    virtual int editingStyleForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) { return 1; }
};

// A list of sections of rows over a flat item model; rows are painted by a
// delegate from the data source's cell values.
class TableView : public QListView, public EndRoom {
    Q_OBJECT
public:
    enum class Style { Plain, Grouped };
    enum class SeparatorStyle { None, SingleLine };

    explicit TableView(Style style = Style::Plain, QWidget* parent = nullptr);
    ~TableView() override;

    Style tableStyle() const { return m_Style; }
    void setDataSource(TableViewDataSource* dataSource);
    TableViewDataSource* dataSource() const { return m_DataSource; }
    void setTableDelegate(TableViewDelegate* delegate);
    TableViewDelegate* tableDelegate() const { return m_Delegate; }

    void doItemsLayout() override;
    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void reloadData();
    // How many times reloadData ran (a paint after it shows the new rows).
    quint64 reloadCount() const { return m_ReloadCount; }
    void reloadRowsAtIndexPaths(const QList<IndexPath>& paths);
    int numberOfSections() const;
    int numberOfRowsInSection(int section) const;

    qreal rowHeight() const { return m_RowHeight; }
    void setRowHeight(qreal h);
    qreal sectionHeaderHeight() const { return m_HeaderHeight; }
    void setSectionHeaderHeight(qreal h) { m_HeaderHeight = h; }
    SeparatorStyle separatorStyle() const { return m_SeparatorStyle; }
    void setSeparatorStyle(SeparatorStyle s) { m_SeparatorStyle = s; viewport()->update(); }
    QColor separatorColor() const { return m_SeparatorColor; }
    void setSeparatorColor(const QColor& c) { m_SeparatorColor = c; viewport()->update(); }
    qreal separatorInset() const { return m_SeparatorInset; }
    void setSeparatorInset(qreal x) { m_SeparatorInset = x; viewport()->update(); }
    QColor backgroundColor() const { return m_Background; }
    void setBackgroundColor(const QColor& c);
    void setBackgroundImage(const QImage& image);
    QColor defaultTextColor() const { return m_TextColor; }
    // The detail text's colour when a cell gives none.
    static QColor defaultDetailTextColor() { return QColor(108, 108, 112); }
    void setDefaultTextColor(const QColor& c) { m_TextColor = c; viewport()->update(); }
    QColor headerTextColor() const { return m_HeaderTextColor; }
    void setHeaderTextColor(const QColor& c) { m_HeaderTextColor = c; viewport()->update(); }
    QColor headerBackgroundColor() const { return m_HeaderBackground; }
    void setHeaderBackgroundColor(const QColor& c) { m_HeaderBackground = c; viewport()->update(); }
    QFont cellFont() const { return m_CellFont; }
    void setCellFont(const QFont& f) { m_CellFont = f; viewport()->update(); }
    bool isEditing() const { return m_Editing; }
    void setEditing(bool on);

    IndexPath indexPathForSelectedRow() const;
    QList<IndexPath> indexPathsForSelectedRows() const;
    void selectRowAtIndexPath(const IndexPath& path, bool scroll = false);
    void deselectRowAtIndexPath(const IndexPath& path);
    void scrollToRowAtIndexPath(const IndexPath& path);
    QRect rectForRowAtIndexPath(const IndexPath& path) const;
    // Where the row's image is drawn (viewport coordinates); empty without one.
    QRect imageRectForRowAtIndexPath(const IndexPath& path) const;
    IndexPath indexPathForRowAtPoint(const QPoint& viewportPoint) const;
    // While editing, a row that may move shows a grip at its right end (its
    // content and accessory come before it): a drag that starts on the grip
    // moves the row, a drag elsewhere scrolls the list. Empty for a row
    // without one (viewport coordinates).
    static constexpr int kMoveHandleWidth = 44;
    QRect moveHandleRectForRowAtIndexPath(const IndexPath& path) const;
    // The cell value of a row as the data source gives it.
    TableViewCell cellForRowAtIndexPath(const IndexPath& path) const;
    // What a tap on the row does (test hook and keyboard activation).
    void tapRow(const IndexPath& path);

    // Header/footer widgets of the whole table.
    void setTableHeaderView(QWidget* view);
    QWidget* tableHeaderView() const { return m_TableHeader; }

    // Model rows <-> index paths.
    QModelIndex modelIndexForIndexPath(const IndexPath& path) const;
    IndexPath indexPathForModelIndex(const QModelIndex& index) const;

    // Scrolling as a scroll view. The offset is the content's y at the top
    // of the visible area: negative while the content is pulled down past its
    // top, beyond the end while pulled up past its bottom. A mouse drag (the
    // finger) moves the content and may pull it past either end; on release
    // the content settles inside its resting range, which the insets widen.
    QPointF contentOffset() const;
    void setContentOffset(const QPointF& offset);
    qreal contentHeight() const;     // the height of all rows
    qreal visibleHeight() const;     // the height of the visible area
    QMargins contentInset() const { return m_ContentInset; }
    // A strip along the right edge that the rows leave free (for buttons
    // that float over the list).
    int rightGutter() const { return m_RightGutter; }
    void setRightGutter(int width);
    // A changed inset moves a content at rest into the new resting range,
    // over `seconds` (0: at once).
    void setContentInset(const QMargins& inset, double seconds = 0);
    // Room after the last row that the scroll bar and the wheel reach.
    int endRoom() const override { return m_EndRoom; }
    void setEndRoom(int points) override;
    bool isDragging() const { return m_Dragging; }
    // A row being dragged to a new place (editing), or an invalid path.
    IndexPath movingRow() const { return m_Moving ? m_MovePath : IndexPath{-1, -1}; }
    bool showsVerticalScrollIndicator() const;
    void setShowsVerticalScrollIndicator(bool on);
    // A view that scrolls with the content, full width, at its own y in
    // content coordinates (negative y: above the first row).
    void addContentView(QWidget* view);

Q_SIGNALS:
    void didScroll();      // every change of the offset
    void didEndDragging(); // the drag ended (before the content settles)

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

private:
    class Model;
    class Painter;
    void rebuildSupplementaryViews();
    void applyOverscroll();
    void layOutAfterResize();
    void layoutContentViews();
    void settle(double seconds);
    void endDrag();
    void endRowMove();
    bool showsMoveHandle(const IndexPath& path) const;
    // The dragged row's picture under the mouse, inside the visible rows.
    QRect moveGhostRect() const;
    // While the dragged row is held near the top or bottom edge the list
    // scrolls under it, faster the nearer the edge.
    void followMoveWithScroll();
    void autoScrollStep();
    qreal heightFor(int entry) const;
    qreal headerHeight(int section) const;
    qreal footerHeight(int section) const;
    QFont headerTitleFont() const;
    qreal headerTitleHeight(const QString& title) const;

    Style m_Style;
    TableViewDataSource* m_DataSource = nullptr;
    TableViewDelegate* m_Delegate = nullptr;
    Model* m_Model = nullptr;
    Painter* m_Painter = nullptr;
    qreal m_RowHeight = 44;
    // The height of every row, while a layout runs, when the delegate says
    // they are all one height (negative: not known).
    mutable qreal m_OneRowHeight = -1;
    mutable QSize m_OneRowSize; // and its size hint

    bool m_LayingOut = false;
    // Where the entries lie when every section's rows are of one height:
    // found by arithmetic from the sections, so a reload of a million rows
    // does not lay them out one by one. Per section: the y of its first
    // entry, its header's and footer's heights and its rows' height.
    struct Placed {
        int top = 0;
        int header = 0;
        int row = 0;
        int footer = 0;
    };
    bool placeEntries();
    // Content coordinates (the view's width) of an entry; the entry at y (-1: none).
    QRect placedRect(int entry) const;
    int placedEntryAt(int y) const;
    // Whether the entries are placed that way (else the list view lays them out).
    bool m_Placed = false;
    int m_PlacedTableHeader = 0;
    int m_PlacedHeight = 0;
    std::vector<Placed> m_PlacedSections;
    qreal m_HeaderHeight = -1;
    SeparatorStyle m_SeparatorStyle = SeparatorStyle::SingleLine;
    quint64 m_ReloadCount = 0;
    QColor m_SeparatorColor = QColor(0, 0, 0, 30);
    qreal m_SeparatorInset = 15;
    QColor m_Background;
    QImage m_BackgroundImage;
    QColor m_TextColor = QColor(32, 32, 32);
    QColor m_HeaderTextColor = QColor(110, 110, 115);
    QColor m_HeaderBackground;
    QFont m_CellFont;
    bool m_Editing = false;
    QPointer<QWidget> m_TableHeader;
    qreal m_Overscroll = 0; // how far the content is pulled past an end
    QMargins m_ContentInset;
    int m_RightGutter = 0;
    int m_EndRoom = 0;
    bool m_Pressed = false;
    bool m_Dragging = false;
    QTimer* m_WheelPull = nullptr; // ends a pull made with the wheel when it rests
    bool m_SettingOffset = false;
    qreal m_PressY = 0;
    qreal m_PressOffset = 0;
    IndexPath m_MovePath{-1, -1};  // the movable row pressed while editing
    bool m_Moving = false;
    QPoint m_MoveGrab;             // the press within that row
    QPointer<QWidget> m_MoveGhost; // the row's picture under the mouse
    QPoint m_MoveAt;               // the mouse in the viewport while moving
    QTimer* m_AutoScroll = nullptr;
    QList<std::pair<QPointer<QWidget>, int>> m_ContentViews;
    QPointer<QObject> m_Settling;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::IndexPath)
