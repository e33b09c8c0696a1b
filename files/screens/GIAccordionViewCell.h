#pragma once
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

class QFontMetricsF;
class QPainter;
class GIAccordionViewCell;
namespace platform {
struct TableViewCell;
}

class GIAccordionViewCellDelegate {
public:
    virtual ~GIAccordionViewCellDelegate() = default;
    virtual void onExpand(GIAccordionViewCell* cell) {}
};

// The row of a file tree: a plus/minus button that opens or closes a folder
// in place, the entry's icon, its name and a detail line, indented by the
// entry's depth; a choose box at the left edge in multi-select mode. Rows
// are painted, so the cell is a value the table paints from and hit-tests.
class GIAccordionViewCell {
public:
    struct Layout {
        QRectF box;
        QRectF expandButton;
        qreal imageInset = 0; // the plus/minus picture's left inset
        QRectF icon;
        QRectF title;
        QRectF detail;
    };

    GIAccordionViewCell(const QString& reuseIdentifier, GIAccordionViewCellDelegate* cellDelegate);

    // The expand button's action: a folder row flips its flag and tells the
    // delegate; a file row ignores it.
    void onExpand();
    // The choose-box picture for the tick.
    QImage changeLayoutContent() const;
    void setPseudoEditingMode(bool on, bool animated);
    void setEditing(bool on) { setPseudoEditingMode(on, false); }
    void setEditing(bool on, bool animated) { setPseudoEditingMode(on, animated); }
    Layout layoutSubviews(const QSizeF& size) const;
    // The plus/minus picture for the flag.
    QImage changeExpandImage() const;
    void setExpanded(bool flag) { expanded = flag; }
    void setTitle(const QString& title, bool isEdit);
    void setIcon(const QImage& image, bool isDirectory, bool isExpand, bool isInSearch);
    void setTheSelected(bool flag);

    bool isExpanded() const { return expanded; }
    bool expandButtonShown() const { return m_ExpandButtonShown; }
    bool isPseudoEditMode() const { return inPseudoEditMode; }
    bool isTicked() const { return isSelected; }

    // Paints the row into rect (rect's size is the cell's size).
    void paint(QPainter& painter, const QRect& rect, bool highlighted) const;
    // Makes the table's cell value paint this cell (with its right mark).
    void fill(platform::TableViewCell& cell) const;
    // The detail line as it fits in the width: the kept end whole while
    // it fits, the part before it cut first.
    QString shownDetail(const QFontMetricsF& fm, qreal width) const;

    QString reuseIdentifier;
    int row = -1;
    int indentationLevel = 0;
    qreal indentationWidth = 25;
    QString title;
    QString detail;
    // The end of the detail line that stays whole when the line is cut
    // (the size); the part before it is cut first.
    QString detailKept;
    QImage image;
    QColor titleColor;
    QColor detailColor;
    QColor borderColor;
    QColor tintColor;
    // What the row shows at its right end: the detail button that opens
    // the entry's information, a check mark, or nothing.
    enum class RightMark { DetailButton, Checkmark, None };
    RightMark rightMark = RightMark::DetailButton;
    // The name as painted in `width` and the font it is painted with: a
    // name too long for its place first gets a smaller font, down to 14
    // pixels, then is cut in its middle.
    QString shownTitle(const QFont& font, qreal width, QFont* used) const;
    // The mark at the row's right end as shown: choosing rows, as a list in
    // editing does, shows no detail button, and the name takes its room.
    RightMark shownRightMark() const
    {
        return inPseudoEditMode && rightMark == RightMark::DetailButton ? RightMark::None : rightMark;
    }
    GIAccordionViewCellDelegate* m_GIAccordionViewDelegate = nullptr;

private:
    bool expanded = false;
    bool isDirectory = false;
    bool m_ExpandButtonShown = false;
    bool inPseudoEditMode = false;
    bool isSelected = false;
};
