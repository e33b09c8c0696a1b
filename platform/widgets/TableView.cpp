/*
 * Presents rows addressed by section and row as one flat QListView, asking a data source for
 * contents and a delegate for heights and views. The model counts entries per section and the
 * painter fetches each cell as it is drawn. If the delegate promises one row height, placeEntries
 * computes positions and the overridden geometry, cursor and paint methods use them; otherwise
 * they hand over to QListView. m_Placed says which holds, and is settled by a layout, so those
 * methods first run a pending one. Mouse and wheel events become taps, drags past the ends, or row
 * moves.
 */
#include "platform/widgets/TableView.h"

#include "platform/widgets/FocusRing.h"
#include "platform/widgets/Tint.h"

#include "platform/widgets/Animation.h"
#include "platform/core/ImageRendering.h"

#include <QAbstractListModel>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWheelEvent>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace platform {

namespace {
enum class TableEntryKind { TableHeader, Header, Row, Footer };
// One line of the flat list. Section and row are -1 where they do not apply: both for the table
// header, the row for a section's header or footer.
struct TableEntry {
    TableEntryKind kind;
    int section;
    int row;
};

// How far in from the top or bottom edge a row being moved scrolls the list.
int autoScrollStrip(int visibleHeight)
{
    // A low view gets a narrower strip: at a height of 100 it is 25, which leaves the middle half
    // free of scrolling. At a height below 4 it is 0, which autoScrollStep checks before dividing
    // by it.
    return qMin(44, visibleHeight / 4);
}

// Where a row's image is drawn: after the indentation, centred in height.
QRectF tableCellImageRect(const TableViewCell& cell, const QRect& r)
{
    if (cell.image.isNull())
        return {};
    QSizeF s = ImageRendering::pointSize(cell.image);
    // Without imageSide an image is shrunk to the row height less 12 but never enlarged; with it,
    // the image is scaled up or down to that side. In a row 44 high the limit is 32, so an image
    // of 64 by 32 is drawn at 32 by 16.
    const qreal maxSide = cell.imageSide > 0 ? cell.imageSide : qMax<qreal>(10, r.height() - 12);
    if (s.width() > maxSide || s.height() > maxSide || cell.imageSide > 0) {
        const qreal k = qMin(maxSide / s.width(), maxSide / s.height());
        s *= k;
    }
    const qreal x = r.left() + 15 + cell.indentationLevel * cell.indentationWidth;
    return QRectF(x, r.top() + (r.height() - s.height()) / 2, s.width(), s.height());
}

// Holds the view of a header or footer in its entry, so that a reload can
// put a new view there without the list view laying out every row again
// (as setting a view on an entry does).
class EntryViewHolder : public QWidget {
public:
    explicit EntryViewHolder(QWidget* view) { setView(view); }

    void setView(QWidget* view)
    {
        // A delegate may hand back the same view at each reload; without this check that view
        // would be deleted while still in use.
        if (view == m_View)
            return;
        // The view it replaces goes, as the list view lets go of one.
        if (m_View) {
            m_View->hide();
            m_View->deleteLater();
        }
        m_View = view;
        if (view) {
            view->setParent(this);
            view->setGeometry(rect());
            // Setting the parent has hidden the view, so it must be shown again.
            view->show();
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (m_View)
            m_View->setGeometry(rect());
    }

private:
    // Guarded, since the view may be deleted by others while the holder lives on.
    QPointer<QWidget> m_View;
};
} // namespace

namespace {
// Reached by the keyboard, a list with no current row makes its first row
// in view that a tap selects the current one (else Qt takes its first row).
class KeyboardLanding : public QObject {
public:
    explicit KeyboardLanding(TableView* table) : QObject(table), m_Table(table) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A click chooses its own row, so focus by mouse is left alone, as is a list that already
        // has a current row. The result is false on each path, so the focus event still reaches
        // the table.
        if (watched != m_Table || event->type() != QEvent::FocusIn
            || static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason || m_Table->currentIndex().isValid()
            || !m_Table->selectionModel())
            return false;
        const QModelIndex top = m_Table->indexAt(QPoint(1, 1));
        QAbstractItemModel* model = m_Table->model();
        // With nothing at the top left corner the index's row is -1, and the search starts at
        // entry 0. Headers and footers fall out because their path is invalid.
        for (int i = qMax(0, top.row()); i < model->rowCount(); ++i) {
            const IndexPath path = m_Table->indexPathForModelIndex(model->index(i, 0));
            if (path.isValid() && m_Table->cellForRowAtIndexPath(path).selectable) {
                // As Qt's own first row: the list does not scroll for it.
                const bool scroll = m_Table->hasAutoScroll();
                m_Table->setAutoScroll(false);
                // NoUpdate makes the row current without selecting it, so arriving by keyboard
                // does not look like a choice.
                m_Table->selectionModel()->setCurrentIndex(model->index(i, 0), QItemSelectionModel::NoUpdate);
                m_Table->setAutoScroll(scroll);
                break;
            }
        }
        return false;
    }

private:
    TableView* m_Table;
};
} // namespace

// Flat list of the table's entries: optional table header, then per section
// an optional header, the rows and an optional footer.
class TableView::Model : public QAbstractListModel {
public:
    explicit Model(TableView* table) : QAbstractListModel(table), m_Table(table) {}

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_Count; }
    // The list view asks this of every entry as it lays them out.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override
    {
        return row >= 0 && row < m_Count && column == 0 && !parent.isValid() ? createIndex(row, 0) : QModelIndex();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The painter does not read this; it serves Qt's own use of the model, such as jumping to
        // a row by typing its first letters.
        if (role == Qt::DisplayRole && index.isValid()) {
            const std::optional<TableEntry> e = entry(index.row());
            if (e && e->kind == TableEntryKind::Row)
                return m_Table->cellForRowAtIndexPath({e->section, e->row}).text;
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Headers and footers are no items: the keyboard passes over them.
        const std::optional<TableEntry> e = index.isValid() ? entry(index.row()) : std::nullopt;
        if (!e || e->kind != TableEntryKind::Row)
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    // What the layout rests on: the table header's height, then for each
    // section its header's height, its row count, the height of its rows
    // (asked of the first) and its footer's height; empty when the rows'
    // heights are not all one.
    std::vector<qreal> shape() const
    {
        TableViewDataSource* ds = m_Table->m_DataSource;
        TableViewDelegate* dg = m_Table->m_Delegate;
        // Without the delegate's promise of one height, only asking each row could show whether
        // the layout still holds. The empty result stands for that: reload then rebuilds and
        // holdsShape is false.
        if (!dg || !dg->rowsHaveOneHeight(m_Table))
            return {};
        const int sections = ds ? qMax(0, ds->numberOfSectionsInTableView(m_Table)) : 0;
        std::vector<qreal> out;
        out.reserve(size_t(4 * sections + 1));
        // No header gives -1, so that it differs from a header view of height 0, which does take
        // an entry.
        out.push_back(m_Table->m_TableHeader ? m_Table->m_TableHeader->height() : -1);
        for (int s = 0; s < sections; ++s) {
            const int rows = qMax(0, ds->numberOfRowsInSection(m_Table, s));
            qreal h = rows > 0 ? dg->heightForRowAtIndexPath(m_Table, {s, 0}) : 0;
            if (h < 0)
                h = m_Table->m_RowHeight;
            // With no table header, a section with a header of 28, three rows of 44 and no footer
            // gives -1, 28, 3, 44, 0. A fourth row changes the list and forces a rebuild; new text
            // in a row does not.
            out.insert(out.end(), {m_Table->headerHeight(s), qreal(rows), h, m_Table->footerHeight(s)});
        }
        return out;
    }

    // A reload that leaves the shape as laid out keeps the entries and the
    // layout (a million rows take the list view tens of milliseconds to lay
    // out): only what the rows show is new.
    void reload()
    {
        std::vector<qreal> now = shape();
        if (now.empty() || now != m_Shape) {
            rebuild(std::move(now));
            return;
        }
        // A model reset would drop the selection and the current row. Doing the same here leaves
        // reloadData one state to start from, whichever way the reload went.
        m_Table->selectionModel()->clear();
        // The rows are painted from the data source: a repaint shows them
        // (a change of data over a range would lay the list out again).
        m_Table->viewport()->update();
    }

    // The entries and their heights are as laid out.
    bool holdsShape() const { return !m_Shape.empty() && shape() == m_Shape; }

    // The entries are counted per section, not listed (a million rows
    // would take a fresh list of a million entries at every reload).
    void rebuild(std::vector<qreal> shape)
    {
        // Stored together with the entries built below, so that holdsShape compares against what
        // the spans really describe.
        m_Shape = std::move(shape);
        // The entries placed before are gone: until the next layout the
        // list view's (empty) layout holds.
        m_Table->m_Placed = false;
        // The spans change only between the begin and end calls. At the end the view drops its old
        // indexes and may ask for entries again, and by then the new counts must be complete.
        beginResetModel();
        m_Spans.clear();
        m_Count = 0;
        m_HasTableHeader = m_Table->m_TableHeader != nullptr;
        if (m_HasTableHeader)
            m_Count = 1;
        TableViewDataSource* ds = m_Table->m_DataSource;
        const int sections = ds ? qMax(0, ds->numberOfSectionsInTableView(m_Table)) : 0;
        m_Spans.reserve(size_t(sections));
        for (int s = 0; s < sections; ++s) {
            Span span;
            // Example: after a table header at entry 0, a section with header, three rows and
            // footer has start and header 1, base 2 and footer 5, and the next section starts at
            // 6. A header or footer of height 0 gets no entry.
            span.start = m_Count;
            if (m_Table->headerHeight(s) > 0)
                span.header = m_Count++;
            span.base = m_Count;
            span.rows = qMax(0, ds->numberOfRowsInSection(m_Table, s));
            m_Count += span.rows;
            if (m_Table->footerHeight(s) > 0)
                span.footer = m_Count++;
            m_Spans.push_back(span);
        }
        endResetModel();
    }

    std::optional<TableEntry> entry(int i) const
    {
        if (i < 0 || i >= m_Count)
            return std::nullopt;
        // This entry lies before the first section's start, so the search below would give section
        // -1 for it.
        if (m_HasTableHeader && i == 0)
            return TableEntry{TableEntryKind::TableHeader, -1, -1};
        // The last section starting at or before i (a section without
        // entries shares its start with the next one).
        const auto after = std::upper_bound(m_Spans.begin(), m_Spans.end(), i,
                                            [](int at, const Span& span) { return at < span.start; });
        // The search stops at the first section starting after i, so the one before it is wanted.
        // With starts 1, 6 and 6, entry 6 gives section 2: section 1 is empty and is passed over.
        const int s = int(after - m_Spans.begin()) - 1;
        const Span& span = m_Spans[size_t(s)];
        // A missing header is -1 and cannot equal i, which is at least 0 here. The header has to
        // be tested before the rows, since it also lies below base + rows.
        if (i == span.header)
            return TableEntry{TableEntryKind::Header, s, -1};
        if (i < span.base + span.rows)
            return TableEntry{TableEntryKind::Row, s, i - span.base};
        return TableEntry{TableEntryKind::Footer, s, -1};
    }
    int modelRow(const IndexPath& p) const
    {
        // A path that no longer exists, such as one kept over a reload with fewer rows, gives -1
        // instead of a neighbouring section's entry.
        if (p.section < 0 || p.section >= int(m_Spans.size()) || p.row < 0 || p.row >= rowsIn(p.section))
            return -1;
        return m_Spans[size_t(p.section)].base + p.row;
    }
    int sections() const { return int(m_Spans.size()); }
    int rowsIn(int section) const
    {
        return section >= 0 && section < int(m_Spans.size()) ? m_Spans[size_t(section)].rows : 0;
    }
    // The entries of the section's header and footer (-1 for none).
    int footerRow(int section) const { return m_Spans[size_t(section)].footer; }
    // Neither this nor footerRow checks the section; the caller must keep it from 0 up to below
    // sections().
    int sectionHeaderRow(int section) const { return m_Spans[size_t(section)].header; }

    // A section's entries: its header (-1: none), its rows from base on,
    // its footer (-1: none); start is its first entry.
    struct Span {
        int start = 0;
        int header = -1;
        int base = 0;
        int rows = 0;
        int footer = -1;
    };
    const std::vector<Span>& spans() const { return m_Spans; }
    bool hasTableHeader() const { return m_HasTableHeader; }
    // The section holding entry i (not the table header).
    int sectionOf(int i) const
    {
        const auto after = std::upper_bound(m_Spans.begin(), m_Spans.end(), i,
                                            [](int at, const Span& span) { return at < span.start; });
        // Gives -1 for the table header's entry, which placedRect therefore handles first.
        return int(after - m_Spans.begin()) - 1;
    }

private:
    TableView* m_Table;
    std::vector<Span> m_Spans;
    int m_Count = 0;
    bool m_HasTableHeader = false;
    // The shape as of the last rebuild; empty when the rows had no promised common height.
    std::vector<qreal> m_Shape;
};

// Sizes and paints entries. It keeps no cells: each paint asks the table for the row's cell anew,
// which is why a repaint is enough to show changed data.
class TableView::Painter : public QStyledItemDelegate {
public:
    explicit Painter(TableView* table) : QStyledItemDelegate(table), m_Table(table) {}

    // A reload drops the row widgets; the table's own header view outlives
    // it and is set again on the new first row.
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        if (editor && editor == m_Table->m_TableHeader) {
            editor->hide();
            return;
        }
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // Asked of every entry as they are laid out: rows of one height
        // take the size the first of them gave.
        if (m_Table->m_LayingOut && m_Table->m_OneRowSize.isValid()) {
            const std::optional<TableEntry> e = m_Table->m_Model->entry(index.row());
            if (e && e->kind == TableEntryKind::Row)
                return m_Table->m_OneRowSize;
        }
        // The height is rounded to whole pixels. placeEntries rounds in the same way, so a list
        // has the same row positions whichever of the two layouts is used.
        const QSize size(m_Table->viewport()->width(), qMax(0, int(std::lround(m_Table->heightFor(index.row())))));
        // The order matters: heightFor, called just above, sets m_OneRowHeight when it meets the
        // first row of a layout. From then on the size is kept, and later rows return early
        // without asking the delegate.
        if (m_Table->m_LayingOut && m_Table->m_OneRowHeight >= 0) {
            const std::optional<TableEntry> e = m_Table->m_Model->entry(index.row());
            if (e && e->kind == TableEntryKind::Row)
                m_Table->m_OneRowSize = size;
        }
        return size;
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const std::optional<TableEntry> e = m_Table->m_Model->entry(index.row());
        if (!e)
            return;
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setRenderHint(QPainter::TextAntialiasing);
        if (e->kind == TableEntryKind::Header || e->kind == TableEntryKind::Footer) {
            paintHeader(*p, r, *e);
        } else if (e->kind == TableEntryKind::Row) {
            const bool highlighted = option.state & QStyle::State_Selected;
            paintRow(*p, r, *e, highlighted);
        }
        // The row the keyboard is on.
        if (index == m_Table->currentIndex() && FocusRing::shows(m_Table))
            FocusRing::paint(*p, QRectF(r).adjusted(2, 1, -2, -1), 4);
        p->restore();
    }

private:
    void paintHeader(QPainter& p, const QRect& r, const TableEntry& e) const
    {
        if (m_Table->m_HeaderBackground.isValid())
            p.fillRect(r, m_Table->m_HeaderBackground);
        TableViewDataSource* ds = m_Table->m_DataSource;
        const QString title = !ds ? QString()
                              : e.kind == TableEntryKind::Header ? ds->titleForHeaderInSection(m_Table, e.section)
                                                       : ds->titleForFooterInSection(m_Table, e.section);
        if (title.isEmpty())
            return;
        p.setFont(m_Table->headerTitleFont());
        p.setPen(m_Table->m_HeaderTextColor);
        // The 4 at the bottom is the gap that headerTitleHeight adds to the text height; changing
        // one without the other clips titles or leaves them loose.
        const QRect tr = r.adjusted(16, 0, -16, -4);
        p.drawText(tr, Qt::AlignLeft | (e.kind == TableEntryKind::Header ? Qt::AlignBottom : Qt::AlignTop) | Qt::TextSingleLine,
                   e.kind == TableEntryKind::Header && m_Table->m_Style == Style::Grouped ? title.toUpper() : title);
    }

    void paintRow(QPainter& p, const QRect& r, const TableEntry& e, bool highlighted) const
    {
        const TableViewCell cell = m_Table->cellForRowAtIndexPath({e.section, e.row});
        if (cell.backgroundColor.isValid())
            p.fillRect(r, cell.backgroundColor);
        if (highlighted && cell.selectable) {
            QColor sel = cell.selectedBackgroundColor.isValid() ? cell.selectedBackgroundColor : QColor(0, 0, 0, 22);
            p.fillRect(r, sel);
        }
        const bool grip = m_Table->showsMoveHandle({e.section, e.row});
        // The grip takes its width from the row's right end and the content moves in by as much.
        // mouseReleaseEvent shifts the accessory's tap area in the same way, so the two must stay
        // in step.
        const QRect content = grip ? r.adjusted(0, 0, -TableView::kMoveHandleWidth, 0) : r;
        // A cell's own painter either replaces the standard content or draws on top of it.
        // Background, selection, grip and separator are drawn here in both cases, so it need not
        // care for them.
        if (cell.paint && cell.replaceContent) {
            cell.paint(p, content, highlighted);
        } else {
            paintContent(p, content, cell);
            if (cell.paint)
                cell.paint(p, content, highlighted);
        }
        if (grip)
            paintMoveHandle(p, QRect(content.right() + 1, r.top(), TableView::kMoveHandleWidth, r.height()), cell);
        if (m_Table->m_SeparatorStyle == SeparatorStyle::SingleLine && m_Table->m_SeparatorColor.isValid()) {
            const qreal inset = m_Table->m_SeparatorInset + cell.indentationLevel * cell.indentationWidth;
            p.setPen(QPen(m_Table->m_SeparatorColor, 1));
            // QRect's bottom is the last pixel line inside the row; half a pixel further is its
            // middle, so a pen of width 1 fills just that line. The right end gets + 1 for the
            // same reason.
            p.drawLine(QPointF(r.left() + inset, r.bottom() + 0.5), QPointF(r.right() + 1, r.bottom() + 0.5));
        }
    }

    // Three short bars, in the colour of the disclosure chevron (or the
    // cell's own text colour when it has one, so it reads on a dark row).
    static void paintMoveHandle(QPainter& p, const QRect& r, const TableViewCell& cell)
    {
        const QColor c = cell.textColor.isValid() ? cell.textColor : QColor(138, 138, 142);
        p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
        const qreal cx = r.center().x() + 0.5;
        const qreal cy = r.center().y() + 0.5;
        for (int i = -1; i <= 1; ++i)
            p.drawLine(QPointF(cx - 9, cy + 5 * i), QPointF(cx + 9, cy + 5 * i));
    }

    void paintContent(QPainter& p, const QRect& r, const TableViewCell& cell) const
    {
        // The free span runs from x to right and shrinks as parts are drawn. In a row 320 wide it
        // starts as 15 to 307; a chevron moves right to 287, and an image 32 wide moves x to 59,
        // which leaves 228 for text.
        qreal x = r.left() + 15 + cell.indentationLevel * cell.indentationWidth;
        qreal right = r.right() - 12;
        const QColor tint = cell.tintColor.isValid() ? cell.tintColor : Tint::tint();
        // Accessory.
        const qreal cy = r.center().y() + 0.5;
        if (!cell.accessoryImage.isNull()) {
            QSizeF s = ImageRendering::pointSize(cell.accessoryImage);
            const qreal side = qMin<qreal>(20, r.height() - 8);
            if (s.width() > side || s.height() > side)
                s *= qMin(side / s.width(), side / s.height());
            ImageRendering::draw(p, QRectF(right - s.width(), cy - s.height() / 2, s.width(), s.height()),
                                 cell.accessoryImage, cell.accessoryImageTint.isValid() ? cell.accessoryImageTint : tint);
            right -= s.width() + 8;
        } else if (cell.accessory == TableViewCell::Accessory::DisclosureIndicator
            || cell.accessory == TableViewCell::Accessory::DetailDisclosureButton) {
            QPainterPath chevron;
            chevron.moveTo(right - 7, cy - 6.5);
            chevron.lineTo(right, cy);
            chevron.lineTo(right - 7, cy + 6.5);
            p.setPen(QPen(QColor(138, 138, 142), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(chevron);
            right -= 20;
        }
        // DetailDisclosureButton comes through here as well as the chevron branch above, so its
        // circle is placed left of the chevron: right goes from 307 to 287 and then to 255. An
        // accessory image replaces all these marks.
        if (cell.accessoryImage.isNull()
            && (cell.accessory == TableViewCell::Accessory::DetailButton
                || cell.accessory == TableViewCell::Accessory::DetailDisclosureButton)) {
            const QRectF c(right - 22, cy - 11, 22, 22);
            p.setPen(QPen(tint, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c);
            QFont f = p.font();
            f.setPixelSize(14);
            f.setBold(true);
            f.setItalic(true);
            p.setFont(f);
            p.drawText(c, Qt::AlignCenter, QStringLiteral("i"));
            right -= 32;
        }
        if (cell.accessoryImage.isNull() && cell.accessory == TableViewCell::Accessory::Checkmark) {
            QPainterPath check;
            check.moveTo(right - 16, cy);
            check.lineTo(right - 10, cy + 6);
            check.lineTo(right, cy - 7);
            p.setPen(QPen(tint, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(check);
            right -= 26;
        }
        // Image.
        if (!cell.image.isNull()) {
            // This starts at the same left edge as x, so the text can follow by adding the image's
            // width. imageRectForRowAtIndexPath uses the same function, so what it reports matches
            // what is drawn.
            const QRectF ir = tableCellImageRect(cell, r);
            ImageRendering::draw(p, ir, cell.image, cell.imageTint.isValid() ? cell.imageTint : tint);
            x += ir.width() + 12;
        }
        // A font counts as set when it has a size in either unit; QFont reports -1 for the unit it
        // was not given in.
        QFont f = cell.font.pixelSize() > 0 || cell.font.pointSizeF() > 0 ? cell.font : m_Table->m_CellFont;
        QColor tc = cell.textColor.isValid() ? cell.textColor : m_Table->m_TextColor;
        QFont df = cell.detailFont.pixelSize() > 0 || cell.detailFont.pointSizeF() > 0 ? cell.detailFont : f;
        // Without a sized font of its own, the detail text takes the row's font a little smaller:
        // 17 pixels become 14, but never less than 9.
        if (cell.detailFont.pixelSize() <= 0 && cell.detailFont.pointSizeF() <= 0) {
            if (f.pixelSize() > 0)
                df.setPixelSize(qMax(9, f.pixelSize() - 3));
            else
                df.setPointSizeF(qMax(7.0, f.pointSizeF() - 2));
        }
        QColor dc = cell.detailTextColor.isValid() ? cell.detailTextColor : TableView::defaultDetailTextColor();
        const qreal avail = qMax<qreal>(0, right - x);
        if (cell.style == TableViewCell::Style::Subtitle && !cell.detailText.isEmpty()) {
            QFontMetricsF fm(f), dfm(df);
            // Both lines are centred as one block with a gap of 2. A subtitle cell without detail
            // text does not come here and is drawn as a single line.
            const qreal total = fm.height() + dfm.height() + 2;
            qreal y = r.top() + (r.height() - total) / 2;
            p.setFont(f);
            p.setPen(tc);
            p.drawText(QRectF(x, y, avail, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(cell.text, cell.textElideMode, avail));
            y += fm.height() + 2;
            p.setFont(df);
            p.setPen(dc);
            p.drawText(QRectF(x, y, avail, dfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       dfm.elidedText(cell.detailText, Qt::ElideRight, avail));
            return;
        }
        qreal textAvail = avail;
        if (!cell.detailText.isEmpty()) {
            QFontMetricsF dfm(df);
            // Detail text gets at most half of the span. Of 272 points, a detail 200 wide is cut
            // to 136, and the main text keeps 128 after a gap of 8. This caps the detail even when
            // the main text is short.
            const qreal dw = qMin(dfm.horizontalAdvance(cell.detailText), avail * 0.5);
            p.setFont(df);
            p.setPen(dc);
            p.drawText(QRectF(right - dw, r.top(), dw, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                       dfm.elidedText(cell.detailText, Qt::ElideRight, dw));
            textAvail = qMax<qreal>(0, avail - dw - 8);
        }
        QFontMetricsF fm(f);
        p.setFont(f);
        p.setPen(tc);
        p.drawText(QRectF(x, r.top(), textAvail, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(cell.text, cell.textElideMode, textAvail));
    }

    TableView* m_Table;
};

TableView::TableView(Style style, QWidget* parent) : QListView(parent), m_Style(style)
{
    // Both helpers are made before setModel, as the overridden layout and geometry methods reach
    // through m_Model as soon as the view starts asking.
    m_Model = new Model(this);
    m_Painter = new Painter(this);
    setModel(m_Model);
    setItemDelegate(m_Painter);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With pixel scrolling the bar's value is the content's y at the top of the viewport.
    // contentOffset, the content views and the placed entries rely on this.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(false);
    setResizeMode(QListView::Adjust);
    verticalScrollBar()->setSingleStep(20);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette pal = palette();
    // The view's own base colour stays clear, because paintEvent draws the background colour or
    // image itself.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    setPalette(pal);
    m_CellFont = font();
    installEventFilter(new KeyboardLanding(this));
    // This catches scrolling from whatever source, including keys and the bar itself.
    // setContentOffset raises m_SettingOffset and emits didScroll itself after the pull is set, so
    // listeners hear once, with the final offset.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        layoutContentViews();
        if (!m_SettingOffset)
            emit didScroll();
    });
    m_CellFont.setPixelSize(17);
    if (style == Style::Grouped)
        m_HeaderHeight = 30;
}

TableView::~TableView() = default;

void TableView::setDataSource(TableViewDataSource* dataSource)
{
    m_DataSource = dataSource;
    reloadData();
}

void TableView::setTableDelegate(TableViewDelegate* delegate)
{
    m_Delegate = delegate;
    reloadData();
}

void TableView::setRowHeight(qreal h)
{
    m_RowHeight = h;
    reloadData();
}

void TableView::setBackgroundColor(const QColor& c)
{
    m_Background = c;
    // The image is dropped because paintEvent prefers it over a colour; otherwise the new colour
    // would stay hidden.
    m_BackgroundImage = QImage();
    viewport()->update();
}

void TableView::setBackgroundImage(const QImage& image)
{
    m_BackgroundImage = image;
    viewport()->update();
}

void TableView::setEditing(bool on)
{
    m_Editing = on;
    // While editing, several rows can be picked at once and tapRow toggles them; otherwise a new
    // selection replaces the old one.
    setSelectionMode(on ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    viewport()->update();
}

qreal TableView::headerHeight(int section) const
{
    auto* self = const_cast<TableView*>(this);
    const QString title = m_DataSource ? m_DataSource->titleForHeaderInSection(self, section) : QString();
    // The delegate's answer counts first, then the table's own header height (30 when grouped),
    // then 28 if there is a title. A negative answer means no opinion, while 0 leaves the header
    // out even when it has a title.
    qreal h = m_Delegate ? m_Delegate->heightForHeaderInSection(self, section) : -1;
    if (h < 0)
        h = m_HeaderHeight;
    if (h < 0)
        return title.isEmpty() ? 0 : 28;
    // A titled header is never lower than its words.
    return title.isEmpty() || h == 0 ? h : qMax(h, headerTitleHeight(title));
}

qreal TableView::footerHeight(int section) const
{
    auto* self = const_cast<TableView*>(this);
    const QString title = m_DataSource ? m_DataSource->titleForFooterInSection(self, section) : QString();
    // Footers have no table-wide height to fall back on: without an answer from the delegate, a
    // titled one gets 28 and an untitled one none.
    const qreal h = m_Delegate ? m_Delegate->heightForFooterInSection(self, section) : -1;
    if (h < 0)
        return title.isEmpty() ? 0 : 28;
    return title.isEmpty() || h == 0 ? h : qMax(h, headerTitleHeight(title));
}

QFont TableView::headerTitleFont() const
{
    QFont f = m_CellFont;
    f.setPixelSize(13);
    return f;
}

qreal TableView::headerTitleHeight(const QString& title) const
{
    // The line as drawn on its baseline (a fallback font for other
    // scripts may stand taller), the gap of 4 the title keeps from the
    // edge and 1 more.
    const QFontMetricsF fm(headerTitleFont());
    // The bounding rectangle's top is negative above the baseline, hence the minus sign. With a
    // descent of 3.2 and an ascent of 12.1 the sum 15.3 rounds up to 16, and the result is 21.
    return std::ceil(fm.descent() + qMax(fm.ascent(), -fm.boundingRect(title).top())) + 5;
}

qreal TableView::heightFor(int i) const
{
    const std::optional<TableEntry> e = m_Model->entry(i);
    if (!e)
        return 0;
    switch (e->kind) {
    case TableEntryKind::TableHeader:
        return m_TableHeader ? m_TableHeader->height() : 0;
    case TableEntryKind::Header:
        return headerHeight(e->section);
    case TableEntryKind::Footer:
        return footerHeight(e->section);
    case TableEntryKind::Row: {
        // Set only while a layout runs; doItemsLayout clears it before and after, so a call at
        // another time asks the delegate and cannot get a stale height.
        if (m_OneRowHeight >= 0)
            return m_OneRowHeight;
        auto* self = const_cast<TableView*>(this);
        qreal h = m_Delegate ? m_Delegate->heightForRowAtIndexPath(self, {e->section, e->row}) : -1;
        if (h < 0)
            h = m_RowHeight;
        if (m_LayingOut && m_Delegate && m_Delegate->rowsHaveOneHeight(self))
            m_OneRowHeight = h;
        return h;
    }
    }
    return 0;
}

bool TableView::placeEntries()
{
    m_Placed = false;
    // Positions may be computed only if the delegate promises one height and the spans still match
    // what the data source says. Otherwise m_Placed stays false and the layout falls back to the
    // list view's own.
    if (!m_Delegate || !m_Delegate->rowsHaveOneHeight(this) || !m_Model->holdsShape())
        return false;
    // The heights as the list view would take them from the delegate's
    // size hints (whole pixels), one after another with no spacing.
    const auto whole = [](qreal h) { return qMax(0, int(std::lround(h))); };
    m_PlacedTableHeader = m_Model->hasTableHeader() ? whole(heightFor(0)) : 0;
    const auto& spans = m_Model->spans();
    m_PlacedSections.clear();
    m_PlacedSections.reserve(spans.size());
    // Summed in 64 bits, since many rows times their height can pass the range of int before the
    // check below sees it.
    qint64 y = m_PlacedTableHeader;
    for (size_t s = 0; s < spans.size(); ++s) {
        const auto& span = spans[s];
        Placed p;
        p.top = int(y);
        // For a section at top 0 with a header of 28, ten rows of 44 and no footer, y moves on by
        // 468, which is the top of the next section.
        p.header = span.header >= 0 ? whole(heightFor(span.header)) : 0;
        p.row = span.rows > 0 ? whole(heightFor(span.base)) : 0;
        p.footer = span.footer >= 0 ? whole(heightFor(span.footer)) : 0;
        y += p.header + qint64(p.row) * span.rows + p.footer;
        // Keeping to half the range of int leaves room for adding offsets to positions later. Rows
        // of 44 points reach the limit at about 24 million; a longer list is left to the list
        // view's own layout.
        if (y > std::numeric_limits<int>::max() / 2)
            return false;
        m_PlacedSections.push_back(p);
    }
    m_PlacedHeight = int(y);
    // Set last, so that an early return leaves the table marked as not placed.
    m_Placed = true;
    return true;
}

QRect TableView::placedRect(int entry) const
{
    // The result is in content coordinates; visualRect and paintEvent subtract the scroll offsets
    // from it.
    const int width = qMax(viewport()->width(), contentsSize().width());
    if (entry < 0 || entry >= m_Model->rowCount({}))
        return {};
    if (m_Model->hasTableHeader() && entry == 0)
        return QRect(0, 0, width, m_PlacedTableHeader);
    const int s = m_Model->sectionOf(entry);
    if (s < 0 || s >= int(m_PlacedSections.size()))
        return {};
    const auto& span = m_Model->spans()[size_t(s)];
    const Placed& p = m_PlacedSections[size_t(s)];
    if (entry == span.header)
        return QRect(0, p.top, width, p.header);
    const int rowsTop = p.top + p.header;
    // The third row (entry base + 2) of a section at top 0, with a header of 28 and rows of 44, is
    // at 28 + 2 * 44 = 116. What lies past the rows can only be the footer.
    if (entry < span.base + span.rows)
        return QRect(0, rowsTop + (entry - span.base) * p.row, width, p.row);
    return QRect(0, rowsTop + span.rows * p.row, width, p.footer);
}

int TableView::placedEntryAt(int y) const
{
    if (y < 0 || y >= m_PlacedHeight)
        return -1;
    if (y < m_PlacedTableHeader)
        return m_Model->hasTableHeader() ? 0 : -1;
    // The last section starting at or before y.
    const auto after = std::upper_bound(m_PlacedSections.begin(), m_PlacedSections.end(), y,
                                        [](int at, const Placed& p) { return at < p.top; });
    // Sections without entries share their top with the next: walk back to
    // the one that holds y.
    for (int s = int(after - m_PlacedSections.begin()) - 1; s >= 0; --s) {
        const Placed& p = m_PlacedSections[size_t(s)];
        const auto& span = m_Model->spans()[size_t(s)];
        // The reverse of placedRect: y = 116 in a section at top 0 with a header of 28 leaves 88,
        // and 88 / 44 gives the third row. The division is reached only when the rows have some
        // height, so p.row is not 0 there.
        int at = y - p.top;
        if (at < p.header)
            return span.header;
        at -= p.header;
        if (at < span.rows * p.row)
            return span.base + at / p.row;
        at -= span.rows * p.row;
        if (at < p.footer)
            return span.footer;
    }
    return -1;
}

QRect TableView::visualRect(const QModelIndex& index) const
{
    // As the list view's own: a layout asked for runs first.
    const_cast<TableView*>(this)->executeDelayedItemsLayout();
    if (!m_Placed)
        return QListView::visualRect(index);
    if (!index.isValid() || index.model() != m_Model)
        return {};
    const QRect r = placedRect(index.row());
    // Shifts from content to viewport coordinates, so an entry scrolled out above has a negative
    // top.
    return r.isValid() ? r.translated(-horizontalOffset(), -verticalOffset()) : QRect();
}

QModelIndex TableView::indexAt(const QPoint& point) const
{
    const_cast<TableView*>(this)->executeDelayedItemsLayout();
    if (!m_Placed)
        return QListView::indexAt(point);
    const QModelIndex index = m_Model->index(placedEntryAt(point.y() + verticalOffset()));
    // The entry is found by height alone; the second test turns down a point beside it, left or
    // right of the content.
    return index.isValid() && visualRect(index).contains(point) ? index : QModelIndex();
}

void TableView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    executeDelayedItemsLayout();
    if (!m_Placed) {
        QListView::scrollTo(index, hint);
        return;
    }
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    // As the list view scrolls by pixels.
    const QRect area = viewport()->rect();
    const bool above = hint == EnsureVisible && rect.top() < area.top();
    const bool below = hint == EnsureVisible && rect.bottom() > area.bottom();
    // The rectangle is relative to the viewport, so each case adds a distance to the present
    // value. A row 44 high at 580 in a view 600 high ends at 623 and scrolls by 24. Taking the
    // smaller of two distances keeps the top of a row in view when it is taller than the view.
    int value = verticalScrollBar()->value();
    if (hint == PositionAtTop || above)
        value += rect.top();
    else if (hint == PositionAtBottom || below)
        value += qMin(rect.top(), rect.bottom() - area.height() + 1);
    else if (hint == PositionAtCenter)
        value += rect.top() - (area.height() - rect.height()) / 2;
    verticalScrollBar()->setValue(value);
}

void TableView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    // The list view moves the views of headers and footers only over a
    // layout of its own.
    if (m_Placed)
        updateEditorGeometries();
}

QModelIndex TableView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    executeDelayedItemsLayout();
    if (!m_Placed)
        return QListView::moveCursor(cursorAction, modifiers);
    const int count = m_Model->rowCount({});
    // Flags tell rows from headers and footers but do not look at the cell. A row whose cell is
    // not selectable can still become current; tapRow then turns it down.
    const auto selectable = [this](int i) {
        return (m_Model->flags(m_Model->index(i)) & (Qt::ItemIsEnabled | Qt::ItemIsSelectable))
            == (Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    };
    // The nearest row from i on in the direction step (else the other way).
    const auto nearest = [&](int i, int step) {
        // The bound keeps the start inside the list, and the second pass goes the other way, so a
        // row is found if there is one at all. Without rows the index is invalid.
        for (int j = qBound(0, i, count - 1); j >= 0 && j < count; j += step)
            if (selectable(j))
                return m_Model->index(j);
        for (int j = qBound(0, i, count - 1); j >= 0 && j < count; j -= step)
            if (selectable(j))
                return m_Model->index(j);
        return QModelIndex();
    };
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return nearest(0, 1);
    const int row = current.row();
    const int page = viewport()->height();
    const QRect rect = placedRect(row);
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
    case MoveLeft:
        for (int j = row - 1; j >= 0; --j)
            if (selectable(j))
                return m_Model->index(j);
        return current;
    case MoveDown:
    case MoveNext:
    case MoveRight:
        for (int j = row + 1; j < count; ++j)
            if (selectable(j))
                return m_Model->index(j);
        return current;
    case MovePageUp: {
        // As the list view: the row nearest a page less two rows away.
        const int at = placedEntryAt(qMax(0, rect.center().y() - (page - 2 * rect.height())));
        return nearest(at < 0 ? 0 : at, 1);
    }
    case MovePageDown: {
        const int at = placedEntryAt(qMin(m_PlacedHeight - 1, rect.center().y() + (page - 2 * rect.height())));
        return nearest(at < 0 ? count - 1 : at, -1);
    }
    case MoveHome:
        // As the list view: the first entry and the last (the keys go
        // nowhere when that is a header or a footer).
        return m_Model->index(0);
    case MoveEnd:
        return m_Model->index(count - 1);
    }
    return current;
}

void TableView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    executeDelayedItemsLayout();
    if (!m_Placed) {
        QListView::setSelection(rect, command);
        return;
    }
    if (!selectionModel())
        return;
    // The rows the rectangle touches, section by section.
    const QRect r = rect.normalized().translated(horizontalOffset(), verticalOffset());
    QItemSelection selection;
    const int width = qMax(viewport()->width(), contentsSize().width());
    if (r.right() >= 0 && r.left() < width && r.bottom() >= 0 && r.top() < m_PlacedHeight) {
        const int first = placedEntryAt(qMax(0, r.top()));
        const int last = placedEntryAt(qMin(m_PlacedHeight - 1, r.bottom()));
        for (const auto& span : m_Model->spans()) {
            // The touched range is cut to each section's rows, which leaves headers and footers
            // out. With entries 3 to 9 touched and rows at 2 to 5 and 8 to 12, the parts are 3 to
            // 5 and 8 to 9.
            const int a = qMax(first, span.base);
            const int b = qMin(last, span.base + span.rows - 1);
            if (first >= 0 && last >= 0 && a <= b)
                selection.select(m_Model->index(a), m_Model->index(b));
        }
    }
    // Sent even when no row was touched, so that a command that clears still empties the old
    // selection.
    selectionModel()->select(selection, command);
}

QRegion TableView::visualRegionForSelection(const QItemSelection& selection) const
{
    const_cast<TableView*>(this)->executeDelayedItemsLayout();
    if (!m_Placed)
        return QListView::visualRegionForSelection(selection);
    QRegion region;
    const QRect area = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.model() != m_Model)
            continue;
        const QRect top = visualRect(m_Model->index(range.top()));
        const QRect bottom = visualRect(m_Model->index(range.bottom()));
        // Entries lie without gaps at full width, so the first and last rectangles joined cover
        // the whole range, however long, without visiting the rows between.
        if (top.isValid() && bottom.isValid())
            region += top.united(bottom).intersected(area);
    }
    return region;
}

void TableView::doItemsLayout()
{
    if (placeEntries()) {
        // The rows need no layout: the content's size is known.
        resizeContents(viewport()->width(), m_PlacedHeight);
        // Calls past QListView, whose version would lay out each row. The base version still
        // updates the scroll bars and repaints; the content size has to be set before it, as the
        // scroll range is taken from that.
        QAbstractItemView::doItemsLayout();
        return;
    }
    // Heights are asked afresh by each layout.
    m_OneRowHeight = -1;
    m_OneRowSize = QSize();
    // While this is set, heightFor and sizeHint may keep the first row's height and size for the
    // rest. Both are dropped again below, so they never outlive the layout they were taken in.
    m_LayingOut = true;
    QListView::doItemsLayout();
    m_LayingOut = false;
    m_OneRowHeight = -1;
    m_OneRowSize = QSize();
}

void TableView::reloadData()
{
    ++m_ReloadCount;
    // Kept as section and row, because model indexes do not survive a rebuild. Only the first
    // selected row is put back, and by position: if {0, 2} was selected, whichever row is then at
    // {0, 2} gets selected, without a call to the delegate.
    const IndexPath sel = indexPathForSelectedRow();
    m_Model->reload();
    // Comes after the model's reload, since the views are attached to the new entries.
    rebuildSupplementaryViews();
    if (sel.isValid() && m_Model->modelRow(sel) >= 0)
        selectRowAtIndexPath(sel);
    viewport()->update();
}

void TableView::reloadRowsAtIndexPaths(const QList<IndexPath>& paths)
{
    for (const IndexPath& p : paths) {
        const QModelIndex i = modelIndexForIndexPath(p);
        // Only repaints: heights are not asked again, so a row that should change its height needs
        // reloadData.
        if (i.isValid())
            update(i);
    }
}

void TableView::rebuildSupplementaryViews()
{
    // A rebuild leaves the new first entry without its widget, while a reload that kept the
    // entries still has it. Setting it again in that case would bring on a layout of the list.
    if (m_TableHeader && m_Model->rowCount({}) > 0 && m_Model->entry(0)->kind == TableEntryKind::TableHeader
        && indexWidget(m_Model->index(0)) != m_TableHeader)
        setIndexWidget(m_Model->index(0), m_TableHeader);
    const auto place = [this](int entry, QWidget* view) {
        const QModelIndex i = m_Model->index(entry);
        // A holder still in its entry gets the new view, or is emptied by a null one, and the list
        // notices nothing. Only an entry without a holder needs a new index widget, and only if
        // there is a view to show.
        if (auto* holder = dynamic_cast<EntryViewHolder*>(indexWidget(i)))
            holder->setView(view);
        else if (view)
            setIndexWidget(i, new EntryViewHolder(view));
    };
    if (!m_Delegate)
        return;
    // Only headers and footers carry views: found by section, not by row.
    for (int s = 0; s < m_Model->sections(); ++s) {
        if (const int i = m_Model->sectionHeaderRow(s); i >= 0)
            place(i, m_Delegate->viewForHeaderInSection(this, s));
        if (const int i = m_Model->footerRow(s); i >= 0)
            place(i, m_Delegate->viewForFooterInSection(this, s));
    }
}

void TableView::setTableHeaderView(QWidget* view)
{
    // The view's height is part of the shape, so a header of another height leads to a rebuild in
    // the reload below, as does taking the header away with null.
    m_TableHeader = view;
    reloadData();
}

int TableView::numberOfSections() const
{
    // This and numberOfRowsInSection answer from the counts of the last rebuild, not from the data
    // source, so they match the entries shown even if the data has changed since.
    return m_Model->sections();
}

int TableView::numberOfRowsInSection(int section) const
{
    return m_Model->rowsIn(section);
}

QModelIndex TableView::modelIndexForIndexPath(const IndexPath& path) const
{
    const int row = m_Model->modelRow(path);
    return row >= 0 ? m_Model->index(row) : QModelIndex();
}

IndexPath TableView::indexPathForModelIndex(const QModelIndex& index) const
{
    const std::optional<TableEntry> e = index.isValid() ? m_Model->entry(index.row()) : std::nullopt;
    // Headers, footers, the table header and invalid indexes all give {-1, -1}, so callers need
    // only test isValid().
    if (!e || e->kind != TableEntryKind::Row)
        return {-1, -1};
    return {e->section, e->row};
}

TableViewCell TableView::cellForRowAtIndexPath(const IndexPath& path) const
{
    // The data source fills in a fresh cell that already has the table's font. This runs for each
    // painted row and for taps and text queries, so slow work in the data source is felt while
    // scrolling.
    TableViewCell cell;
    cell.font = m_CellFont;
    if (m_DataSource)
        m_DataSource->cellForRowAtIndexPath(const_cast<TableView*>(this), path, cell);
    return cell;
}

IndexPath TableView::indexPathForSelectedRow() const
{
    const auto list = indexPathsForSelectedRows();
    return list.isEmpty() ? IndexPath{-1, -1} : list.first();
}

QList<IndexPath> TableView::indexPathsForSelectedRows() const
{
    QList<IndexPath> out;
    if (!selectionModel())
        return out;
    for (const QModelIndex& i : selectionModel()->selectedIndexes()) {
        const IndexPath p = indexPathForModelIndex(i);
        if (p.isValid())
            out << p;
    }
    // The selection model gives no order to rely on; sorting makes the first path the topmost
    // selected row, which indexPathForSelectedRow returns.
    std::sort(out.begin(), out.end(), [](const IndexPath& a, const IndexPath& b) {
        return a.section != b.section ? a.section < b.section : a.row < b.row;
    });
    return out;
}

void TableView::selectRowAtIndexPath(const IndexPath& path, bool scroll)
{
    const QModelIndex i = modelIndexForIndexPath(path);
    if (!i.isValid())
        return;
    // While editing the row joins those already picked, otherwise it replaces them. The current
    // row is left as it is, and the delegate is not told: that is for tapRow.
    selectionModel()->select(i, m_Editing ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
    if (scroll)
        scrollTo(i);
}

void TableView::deselectRowAtIndexPath(const IndexPath& path)
{
    const QModelIndex i = modelIndexForIndexPath(path);
    if (i.isValid())
        selectionModel()->select(i, QItemSelectionModel::Deselect);
}

void TableView::scrollToRowAtIndexPath(const IndexPath& path)
{
    const QModelIndex i = modelIndexForIndexPath(path);
    if (i.isValid())
        scrollTo(i, QAbstractItemView::PositionAtCenter);
}

QRect TableView::rectForRowAtIndexPath(const IndexPath& path) const
{
    const QModelIndex i = modelIndexForIndexPath(path);
    return i.isValid() ? visualRect(i) : QRect();
}

QRect TableView::imageRectForRowAtIndexPath(const IndexPath& path) const
{
    const QRect r = rectForRowAtIndexPath(path);
    return r.isValid() ? tableCellImageRect(cellForRowAtIndexPath(path), r).toAlignedRect() : QRect();
}

IndexPath TableView::indexPathForRowAtPoint(const QPoint& p) const
{
    return indexPathForModelIndex(indexAt(p));
}

void TableView::tapRow(const IndexPath& path)
{
    const QModelIndex i = modelIndexForIndexPath(path);
    if (!i.isValid())
        return;
    // Mouse releases and the Enter key both end here, so the cell's selectable flag is checked in
    // one place for them.
    const TableViewCell cell = cellForRowAtIndexPath(path);
    if (!cell.selectable)
        return;
    if (m_Editing && selectionModel()->isSelected(i)) {
        selectionModel()->select(i, QItemSelectionModel::Deselect);
        if (m_Delegate)
            m_Delegate->didDeselectRowAtIndexPath(this, path);
        return;
    }
    // Outside editing, a tap on a row already selected comes here too, and the delegate hears
    // didSelectRowAtIndexPath again.
    selectRowAtIndexPath(path);
    if (m_Delegate)
        m_Delegate->didSelectRowAtIndexPath(this, path);
}

QPointF TableView::contentOffset() const
{
    // The bar cannot leave its range, so the part beyond an end is kept apart and added. Pulled
    // down by 30 at the top, the offset is -30.
    return QPointF(0, verticalScrollBar()->value() + m_Overscroll);
}

void TableView::setContentOffset(const QPointF& offset)
{
    // A layout still waiting would change the maximum, and the offset would be cut to the old one.
    executeDelayedItemsLayout();
    const int value = qBound(0, int(std::lround(offset.y())), verticalScrollBar()->maximum());
    m_SettingOffset = true;
    verticalScrollBar()->setValue(value);
    m_SettingOffset = false;
    // What the bar cannot take becomes the pull: with a maximum of 500, an offset of 540 gives 500
    // and 40, and -30 gives 0 and -30. Fractions land here as well, so contentOffset returns what
    // was asked.
    m_Overscroll = offset.y() - value;
    applyOverscroll();
    layoutContentViews();
    emit didScroll();
}

qreal TableView::visibleHeight() const
{
    return viewport()->height();
}

qreal TableView::contentHeight() const
{
    // Rows reloaded but not yet laid out count already.
    const_cast<TableView*>(this)->executeDelayedItemsLayout();
    // Derived from the scroll range, so it includes the end room and is never less than the
    // visible height, even for an empty table.
    return verticalScrollBar()->maximum() + visibleHeight();
}

void TableView::applyOverscroll()
{
    // The visible area keeps its height and slides by the pull; the strip it
    // leaves shows what lies there (the content views, the background).
    const int pull = int(std::lround(m_Overscroll));
    if (viewportMargins() != QMargins(0, -pull, m_RightGutter, pull))
        setViewportMargins(0, -pull, m_RightGutter, pull);
}

void TableView::setRightGutter(int width)
{
    width = qMax(0, width);
    if (width == m_RightGutter)
        return;
    m_RightGutter = width;
    // The gutter takes effect through the same margins as the pull, so a pull under way is kept.
    applyOverscroll();
    layOutAfterResize();
    layoutContentViews();
}

void TableView::setContentInset(const QMargins& inset, double seconds)
{
    if (inset == m_ContentInset)
        return;
    m_ContentInset = inset;
    // During a drag the content stays under the mouse; endDrag settles to the new inset when it is
    // let go.
    if (!m_Dragging)
        settle(seconds);
}

void TableView::settle(double seconds)
{
    // An animation still running would go on setting offsets against the new one.
    delete m_Settling.data();
    const qreal from = contentOffset().y();
    const qreal top = -m_ContentInset.top();
    const qreal bottom = verticalScrollBar()->maximum() + m_ContentInset.bottom();
    // With a top inset of 50, a pull to -80 settles at -50 and so leaves a strip of 50 open;
    // without an inset it returns to 0. The inner qMax keeps the range in order should the insets
    // be negative.
    const qreal to = qBound(top, from, qMax(top, bottom));
    // qFuzzyCompare is of no use when one value is 0, so both are shifted by 1.
    if (qFuzzyCompare(from + 1, to + 1))
        return;
    m_Settling = Animation::animate(this, seconds, [this, from, to](qreal t) {
        setContentOffset(QPointF(0, from + (to - from) * t));
    }, {}, QEasingCurve::OutQuad);
}

bool TableView::showsVerticalScrollIndicator() const
{
    return verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

void TableView::setShowsVerticalScrollIndicator(bool on)
{
    setVerticalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TableView::addContentView(QWidget* view)
{
    if (!view)
        return;
    const int y = view->y();
    // The parent is the table, not the viewport, so the view can also show in the strip a pull
    // opens. Its y at this moment is taken as its place in the content; moving it later does not
    // last beyond the next scroll.
    view->setParent(this);
    m_ContentViews.append({view, y});
    view->show();
    layoutContentViews();
}

void TableView::layoutContentViews()
{
    // The viewport's geometry already contains the pull. A view at y 100 is placed at 60 when
    // scrolled by 40, and at 130 when pulled down by 30.
    const QRect area = viewport()->geometry();
    for (const auto& [view, y] : m_ContentViews) {
        if (view)
            view->setGeometry(area.x(), area.y() + y - verticalScrollBar()->value(), area.width(), view->height());
    }
}

QItemSelectionModel::SelectionFlags TableView::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // While editing, a click toggles its row once, on release (tapRow): the
    // press must not select it first.
    if (m_Editing && event
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove
            || event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick))
        return QItemSelectionModel::NoUpdate;
    return QListView::selectionCommand(index, event);
}

void TableView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // A press catches the content where it is: the settling stops first, so that m_PressOffset
        // below is the offset the drag starts from.
        delete m_Settling.data();
        if (m_WheelPull)
            m_WheelPull->stop();
        m_Dragging = false;
        m_Pressed = true;
        // Global, because a pull moves the viewport under the mouse; positions relative to it
        // would feed the movement back into the drag.
        m_PressY = event->globalPosition().y();
        m_PressOffset = contentOffset().y();
        m_Moving = false;
        m_MovePath = {-1, -1};
        const QPoint pos = event->position().toPoint();
        const IndexPath path = indexPathForRowAtPoint(pos);
        // A press on the grip only prepares a move; it starts after 10 points of travel in
        // mouseMoveEvent. Before that, a release is still a tap. m_MoveGrab keeps the held point
        // of the row under the mouse.
        if (path.isValid() && moveHandleRectForRowAtIndexPath(path).contains(pos)) {
            m_MovePath = path;
            m_MoveGrab = pos - rectForRowAtIndexPath(path).topLeft();
            m_MoveAt = pos;
        }
    }
    QListView::mousePressEvent(event);
}

void TableView::mouseMoveEvent(QMouseEvent* event)
{
    const qreal dy = event->globalPosition().y() - m_PressY;
    if (m_Pressed && m_MovePath.isValid() && (event->buttons() & Qt::LeftButton) && (m_Moving || std::abs(dy) > 10)) {
        // The pressed row follows the mouse, inside the visible rows.
        if (!m_Moving) {
            m_Moving = true;
            // The row as it shows, over the page's background (the rows
            // themselves may be clear), edged above and below.
            const QRect r = rectForRowAtIndexPath(m_MovePath);
            QWidget* top = window();
            // Taken from the whole window before the floating picture exists, so the picture does
            // not contain itself.
            QPixmap picture = top->grab(QRect(viewport()->mapTo(top, r.topLeft()), r.size()));
            {
                QPainter p(&picture);
                p.setPen(QPen(QColor(0, 0, 0, 60), 0));
                p.drawLine(QPointF(0, 0.5), QPointF(r.width(), 0.5));
                p.drawLine(QPointF(0, r.height() - 0.5), QPointF(r.width(), r.height() - 0.5));
            }
            auto* ghost = new QLabel(viewport());
            ghost->setPixmap(picture);
            // Lying under the mouse, the picture must let events through to the list.
            ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
            ghost->resize(r.size());
            ghost->show();
            m_MoveGhost = ghost;
        }
        m_MoveAt = event->position().toPoint();
        if (m_MoveGhost)
            m_MoveGhost->move(moveGhostRect().topLeft());
        followMoveWithScroll();
        // The base class does not see this event, as it would select rows along the way.
        return;
    }
    if (m_Pressed && (event->buttons() & Qt::LeftButton) && (m_Dragging || std::abs(dy) > 10)) {
        if (!m_Dragging) {
            m_Dragging = true;
            // A drag is no tap: the row under the press lets go (the rows
            // picked while editing stay picked).
            setCurrentIndex(QModelIndex());
            if (!m_Editing)
                clearSelection();
        }
        // Pulling past an end goes no farther than the visible height.
        const qreal h = visibleHeight();
        // Moving the mouse down lowers the offset: starting from 100, a move of 150 gives -50, a
        // pull of 50 beyond the top.
        const qreal y = qBound(-h, m_PressOffset - dy, verticalScrollBar()->maximum() + h);
        setContentOffset(QPointF(0, y));
        return;
    }
    QListView::mouseMoveEvent(event);
}

bool TableView::showsMoveHandle(const IndexPath& path) const
{
    return m_Editing && m_DataSource && path.isValid()
        && m_DataSource->canMoveRowAtIndexPath(const_cast<TableView*>(this), path);
}

QRect TableView::moveHandleRectForRowAtIndexPath(const IndexPath& path) const
{
    if (!showsMoveHandle(path))
        return {};
    const QRect r = rectForRowAtIndexPath(path);
    return r.isValid() ? QRect(r.right() + 1 - kMoveHandleWidth, r.top(), kMoveHandleWidth, r.height()) : QRect();
}

QRect TableView::moveGhostRect() const
{
    const QRect r = rectForRowAtIndexPath(m_MovePath);
    // The picture may stick out by half its height at either end, so its middle can reach the
    // outermost rows, which endRowMove goes by. A row of 44 in a view of 600 moves between -22 and
    // 578.
    const int y = m_MoveAt.y() - m_MoveGrab.y();
    return QRect(QPoint(r.x(), qBound(-r.height() / 2, y, viewport()->height() - r.height() / 2)), r.size());
}

void TableView::followMoveWithScroll()
{
    const int zone = autoScrollStrip(viewport()->height());
    const bool nearEdge = m_MoveAt.y() < zone || m_MoveAt.y() >= viewport()->height() - zone;
    if (!nearEdge) {
        if (m_AutoScroll)
            m_AutoScroll->stop();
        return;
    }
    if (!m_AutoScroll) {
        m_AutoScroll = new QTimer(this);
        m_AutoScroll->setInterval(16);
        connect(m_AutoScroll, &QTimer::timeout, this, &TableView::autoScrollStep);
    }
    if (!m_AutoScroll->isActive()) {
        // Started before the first step, because that step stops the timer again if the list
        // cannot scroll further.
        m_AutoScroll->start();
        autoScrollStep();
    }
}

void TableView::autoScrollStep()
{
    const int zone = autoScrollStrip(viewport()->height());
    const int h = viewport()->height();
    // How deep into the edge's strip (or past the edge) the mouse is.
    const int depth = m_MoveAt.y() < zone ? m_MoveAt.y() - zone : m_MoveAt.y() - (h - zone - 1);
    QScrollBar* bar = verticalScrollBar();
    // Stops once the move has ended or the list is at its end on the mouse's side. A later mouse
    // move in the strip starts it again through followMoveWithScroll.
    if (!m_Moving || zone <= 0 || (depth < 0 ? bar->value() <= bar->minimum() : bar->value() >= bar->maximum())) {
        m_AutoScroll->stop();
        return;
    }
    constexpr int kFastest = 24; // points a step, at or past the edge
    // In a view of 600 the strip is 44: the mouse at 20 is 24 deep and gives -13, at 590 it is 35
    // deep and gives 19. Just inside the strip the division yields 0, so a step of 1 keeps the
    // list moving.
    const int step = std::clamp(depth * kFastest / zone, -kFastest, kFastest);
    bar->setValue(bar->value() + (step == 0 ? (depth < 0 ? -1 : 1) : step));
    // The viewport's scroll takes its children along: the picture stays
    // under the mouse.
    if (m_MoveGhost)
        m_MoveGhost->move(moveGhostRect().topLeft());
}

void TableView::endRowMove()
{
    // Path and picture position are read first: moveGhostRect uses m_MovePath, which is reset
    // right after.
    const IndexPath from = m_MovePath;
    const QRect ghost = moveGhostRect();
    m_Moving = false;
    m_MovePath = {-1, -1};
    if (m_AutoScroll)
        m_AutoScroll->stop();
    delete m_MoveGhost.data();
    // The row takes the place of the row under the middle of the moved
    // picture; above or below the section, its first or last place.
    const int rows = numberOfRowsInSection(from.section);
    const int middle = ghost.center().y();
    const IndexPath under = indexPathForRowAtPoint(QPoint(viewport()->width() / 2, middle));
    // A row cannot leave its section. Over another section's rows or a header between, it goes to
    // the near end of its own, and if nothing fits it stays where it was.
    int to = from.row;
    if (under.isValid() && under.section == from.section)
        to = under.row;
    else if (rows > 0 && middle < rectForRowAtIndexPath({from.section, 0}).top())
        to = 0;
    else if (rows > 0 && middle > rectForRowAtIndexPath({from.section, rows - 1}).bottom())
        to = rows - 1;
    // The table keeps no order of its own and does not reload here; changing the order is up to
    // the data source. Row 1 dropped over row 3 passes 3 as the target, and a row dropped in its
    // own place makes no call.
    if (to != from.row && m_DataSource)
        m_DataSource->moveRowAtIndexPath(this, from, {from.section, to});
}

void TableView::endDrag()
{
    // Cleared before the signal, so that a listener which sets a content inset is not held off by
    // setContentInset. The settling after it then uses that inset, and a pulled strip can stay
    // open.
    m_Dragging = false;
    emit didEndDragging();
    settle(0.3);
}

void TableView::wheelEvent(QWheelEvent* event)
{
    // At the top the wheel pulls the content down like a drag; the pull ends
    // when the wheel rests.
    const qreal dy = event->pixelDelta().isNull() ? event->angleDelta().y() / 3.0 : event->pixelDelta().y();
    const bool pulling = m_WheelPull && m_WheelPull->isActive();
    if (!m_Pressed && (pulling || (verticalScrollBar()->value() == 0 && dy > 0))) {
        if (!m_WheelPull) {
            m_WheelPull = new QTimer(this);
            m_WheelPull->setSingleShot(true);
            m_WheelPull->setInterval(250);
            connect(m_WheelPull, &QTimer::timeout, this, [this] {
                // A wheel has no release, so this timer stands in for it. If a button went down in
                // the meantime, the mouse drag ends the pull instead.
                if (m_Dragging && !m_Pressed)
                    endDrag();
            });
        }
        delete m_Settling.data();
        m_Dragging = true;
        // The upper limit of 0 keeps this branch to the pull alone. At -40 a notch back of 40
        // gives 0, the pull is over, and the next event scrolls the list as usual.
        const qreal y = qBound(-visibleHeight(), contentOffset().y() - dy, 0.0);
        setContentOffset(QPointF(0, y));
        if (y < 0) {
            // Starting a running timer begins its 250 milliseconds anew, so the pull lasts as long
            // as events keep coming.
            m_WheelPull->start();
            event->accept();
            return;
        }
        // Back at the top: the wheel scrolls again.
        m_WheelPull->stop();
        m_Dragging = false;
        return;
    }
    QListView::wheelEvent(event);
}

void TableView::mouseReleaseEvent(QMouseEvent* event)
{
    m_Pressed = false;
    // A row move comes first, then a drag, and only a release that ended neither may count as a
    // tap. Sideways travel does not start a drag, so the tap goes to the row under the release.
    if (m_Moving) {
        m_MoveAt = event->position().toPoint();
        endRowMove();
        return;
    }
    m_MovePath = {-1, -1};
    if (m_Dragging) {
        endDrag();
        return;
    }
    const QPoint pos = event->position().toPoint();
    const QModelIndex i = indexAt(pos);
    const IndexPath path = indexPathForModelIndex(i);
    QAbstractItemView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !path.isValid() || !viewport()->rect().contains(pos))
        return;
    const TableViewCell cell = cellForRowAtIndexPath(path);
    // The accessory ends where a move grip begins.
    const int right = visualRect(i).right() - (showsMoveHandle(path) ? kMoveHandleWidth : 0);
    // The button's tap area is the last 64 points of the content: in a row 320 wide without a
    // grip, x from 256 to 319. Such a tap goes to the delegate only and does not select the row.
    if ((cell.accessory == TableViewCell::Accessory::DetailButton
         || cell.accessory == TableViewCell::Accessory::DetailDisclosureButton)
        && pos.x() > right - 64 && pos.x() <= right && m_Delegate) {
        m_Delegate->accessoryButtonTappedForRowWithIndexPath(this, path);
        return;
    }
    tapRow(path);
}

void TableView::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        tapRow(indexPathForModelIndex(currentIndex()));
        return;
    }
    QListView::keyPressEvent(event);
}

void TableView::resizeEvent(QResizeEvent* event)
{
    // QListView would answer a new size with a layout of its rows; while the shape holds, its
    // parent class is called directly instead.
    if (m_Model->holdsShape())
        QAbstractItemView::resizeEvent(event); // no layout of every row later either
    else
        QListView::resizeEvent(event);
    // Only the width follows the table; the height belongs to the shape, and a change there would
    // mean laying out anew.
    if (m_TableHeader)
        m_TableHeader->resize(viewport()->width(), m_TableHeader->height());
    layOutAfterResize();
    layoutContentViews();
}

// Rows lie one below another whatever the width, and take the width as they
// are painted: while the entries and their heights are as laid out, a new
// size keeps the layout (a million rows take tens of milliseconds).
void TableView::layOutAfterResize()
{
    if (!m_Model->holdsShape()) {
        doItemsLayout();
        return;
    }
    // The entries stay, but the visible height sets how far the list can scroll, so the bars are
    // brought up to date.
    updateGeometries();
    viewport()->update();
}

void TableView::updateGeometries()
{
    // The base class sets the ranges first; the changes below would be overwritten if they came
    // before it.
    QListView::updateGeometries();
    // The rows are as wide as the view: it never scrolls sideways.
    horizontalScrollBar()->setRange(0, 0);
    if (m_EndRoom > 0 && model() && model()->rowCount(rootIndex()) > 0) {
        // The last row can scroll up by the room, however few the rows.
        const QModelIndex last = model()->index(model()->rowCount(rootIndex()) - 1, modelColumn(), rootIndex());
        const QRect r = visualRect(last);
        // visualRect is relative to the viewport, so the offset is added back to get the content's
        // end. Rows ending at 440 with a room of 300 in a view of 600 give a maximum of 140,
        // though the rows alone would not scroll.
        const int rowsBottom = r.isValid() ? r.bottom() + 1 + verticalOffset() : 0;
        verticalScrollBar()->setMaximum(
            qMax(verticalScrollBar()->maximum(), rowsBottom + m_EndRoom - viewport()->height()));
    }
}

void TableView::setEndRoom(int points)
{
    points = qMax(0, points);
    if (points == m_EndRoom)
        return;
    m_EndRoom = points;
    updateGeometries();
}

void TableView::paintEvent(QPaintEvent* event)
{
    // Runs first because a layout decides whether m_Placed holds, and with it which way of
    // painting is taken.
    executeDelayedItemsLayout();
    {
        // The block ends this painter before another one opens on the viewport; a device can have
        // only one active at a time.
        QPainter p(viewport());
        if (!m_BackgroundImage.isNull())
            p.drawImage(QPointF(0, 0), m_BackgroundImage);
        else if (m_Background.isValid())
            p.fillRect(viewport()->rect(), m_Background);
    }
    if (!m_Placed) {
        QListView::paintEvent(event);
        return;
    }
    // The entries in the damaged area, painted as the list view paints them.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QPainter painter(viewport());
    const QRect damaged = event->rect().translated(horizontalOffset(), verticalOffset());
    const int first = placedEntryAt(qMax(0, damaged.top()));
    // The damaged area lies wholly below the last entry, so the background was all there was to
    // paint.
    if (first < 0)
        return;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QStyle::State state = option.state;
    const bool enabled = state & QStyle::State_Enabled;
    const bool editing = this->state() == EditingState;
    const int count = m_Model->rowCount({});
    for (int i = first; i < count; ++i) {
        const QRect content = placedRect(i);
        // Entries are in order from top to bottom, so the first one below the damage ends the
        // loop; its cost depends on what shows, not on the table's length.
        if (content.top() > damaged.bottom())
            break;
        if (content.height() <= 0)
            continue;
        const QModelIndex index = m_Model->index(i);
        option.rect = content.translated(-horizontalOffset(), -verticalOffset());
        // Starts again from the common state, or the selected and focus flags of one row would
        // carry over to the next.
        option.state = state;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (enabled) {
            const bool itemEnabled = m_Model->flags(index) & Qt::ItemIsEnabled;
            option.state.setFlag(QStyle::State_Enabled, itemEnabled);
            option.palette.setCurrentColorGroup(itemEnabled ? QPalette::Normal : QPalette::Disabled);
        }
        if (focus && current == index) {
            option.state |= QStyle::State_HasFocus;
            if (editing)
                option.state |= QStyle::State_Editing;
        }
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

} // namespace platform
