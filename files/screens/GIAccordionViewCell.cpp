/*
 * Lays out and paints one row of the file tree from plain values. layoutSubviews() is the one
 * source of geometry: paint() draws by it and the press handling hit-tests by it, so a change
 * there moves both. The owner fills in the fields and modes, then fill() hands the table a copy
 * that paints itself later. The multi-select mode has to be set before the tick, because
 * setTheSelected() ignores calls outside it.
 */
#include "files/screens/GIAccordionViewCell.h"

#include "appearance/CImageManager.h"
#include "platform/core/ImageRendering.h"
#include "platform/widgets/NameElide.h"
#include "platform/widgets/TableView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

GIAccordionViewCell::GIAccordionViewCell(const QString& identifier, GIAccordionViewCellDelegate* cellDelegate)
    : reuseIdentifier(identifier), m_GIAccordionViewDelegate(cellDelegate)
{
}

void GIAccordionViewCell::onExpand()
{
    if (!isDirectory || !m_ExpandButtonShown)
        return;
    // The flag flips before the delegate hears of it. The pointer passed on may be to a
    // short-lived cell, as in the screen's tapExpandButton(), so a delegate must not keep it.
    setExpanded(!expanded);
    if (m_GIAccordionViewDelegate)
        m_GIAccordionViewDelegate->onExpand(this);
}

QImage GIAccordionViewCell::changeLayoutContent() const
{
    return CImageManager::getOrCreatePubImage(
        isSelected ? QStringLiteral("choosebox/Selected.png") : QStringLiteral("choosebox/Unselected.png"), true);
}

void GIAccordionViewCell::setPseudoEditingMode(bool on, bool)
{
    // Rows are painted: the mode shows at the next paint, the table animates.
    inPseudoEditMode = on;
}

GIAccordionViewCell::Layout GIAccordionViewCell::layoutSubviews(const QSizeF& size) const
{
    const float H = float(size.height());
    const float W = float(size.width());
    // Level 1 is the top level and gets no indent; with a width of 25, level 3 gives 50.
    const float t = float(indentationWidth) * float(indentationLevel - 1);
    Layout l;
    l.box = inPseudoEditMode ? QRectF(10, (H - 16) / 2, 16, 16) : QRectF();
    const float buttonX = std::floor(float(l.box.x() + l.box.width()));
    // The button's area covers the indent too, so a tap left of the sign counts. At level 2 it is
    // 25 + 37 = 62 wide, and the inset keeps the sign in the last 37.
    l.expandButton = QRectF(buttonX, 0, t + 37, H);
    l.imageInset = t;
    const float iconX = std::floor(t + 37 + buttonX);
    l.icon = QRectF(iconX, (H - 44) / 2, 44, 44);
    const float textX = iconX + 49;
    // For a 400 by 64 row at level 2 with the detail button, the icon starts at 62 and the text at
    // 111, leaving the name 400 - 111 - 35 = 254. In multi-select the box moves the text to 137,
    // and without the button the name gets 400 - 137 - 8 = 255.
    l.title = QRectF(textX, 0.05f * H, W - textX - (shownRightMark() == RightMark::None ? 8 : 35), 0.5f * H);
    l.detail = QRectF(textX, 0.6f * H, W - textX, 0.3f * H);
    return l;
}

QImage GIAccordionViewCell::changeExpandImage() const
{
    // A shape in the row's tint.
    return platform::ImageRendering::withMode(
        CImageManager::getOrCreatePubImage(expanded ? QStringLiteral("file/minus.png") : QStringLiteral("file/plus.png"),
                                           true),
        platform::ImageRendering::Mode::Template);
}

void GIAccordionViewCell::setTitle(const QString& text, bool)
{
    title = text;
}

void GIAccordionViewCell::setIcon(const QImage& picture, bool directory, bool isExpand, bool isInSearch)
{
    isDirectory = directory;
    image = picture;
    // Search hits are a flat list, so a folder among them gets no button and its expanded flag is
    // left as it was.
    m_ExpandButtonShown = directory && !isInSearch;
    if (m_ExpandButtonShown)
        setExpanded(isExpand);
}

void GIAccordionViewCell::setTheSelected(bool flag)
{
    // A tick given outside multi-select is dropped, and leaving the mode does not clear an earlier
    // one.
    if (inPseudoEditMode)
        isSelected = flag;
}

void GIAccordionViewCell::paint(QPainter& p, const QRect& rect, bool) const
{
    const Layout l = layoutSubviews(rect.size());
    // From here on the painter works in the cell's own coordinates, as the layout does. Both ways
    // out of the method must restore it.
    p.save();
    p.translate(rect.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (inPseudoEditMode)
        platform::ImageRendering::draw(p, l.box, changeLayoutContent(), QColor());
    if (m_ExpandButtonShown) {
        const QImage sign = changeExpandImage();
        const QRectF area = l.expandButton.adjusted(l.imageInset, 0, 0, 0);
        const QSizeF s(22, 22);
        platform::ImageRendering::draw(
            p, QRectF(area.center().x() - s.width() / 2, area.center().y() - s.height() / 2, s.width(), s.height()),
            sign, tintColor);
    }
    // The icon in a rounded, bordered square.
    QPainterPath clip;
    clip.addRoundedRect(l.icon, 5, 5);
    // A nested save, so that the clip ends before the border is drawn.
    p.save();
    p.setClipPath(clip);
    if (!image.isNull()) {
        QSizeF s = platform::ImageRendering::pointSize(image);
        // Fits the picture into the square without distorting it, enlarging small ones: 88 by 44
        // becomes 44 by 22. An empty size is not scaled.
        if (s.width() > 0 && s.height() > 0)
            s.scale(l.icon.size(), Qt::KeepAspectRatio);
        platform::ImageRendering::draw(
            p, QRectF(l.icon.center().x() - s.width() / 2, l.icon.center().y() - s.height() / 2, s.width(), s.height()),
            image, QColor());
    }
    p.restore();
    if (borderColor.isValid()) {
        p.setPen(QPen(borderColor, 1));
        p.setBrush(Qt::NoBrush);
        // Half a pixel inside the square, so that the one pixel wide line falls within it.
        p.drawRoundedRect(l.icon.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
    // Name (its end kept when cut) and detail line.
    QFont font = p.font();
    QFont titleFont;
    // The name is painted with its own font, whose size varies from row to row; the other texts
    // start from the untouched one.
    const QString shown = shownTitle(font, l.title.width(), &titleFont);
    p.setFont(titleFont);
    p.setPen(titleColor.isValid() ? titleColor : QColor(32, 32, 32));
    p.drawText(l.title, Qt::AlignLeft | Qt::AlignVCenter, shown);
    font.setPixelSize(17);
    QFont small = font;
    small.setPixelSize(12);
    p.setFont(small);
    p.setPen(detailColor.isValid() ? detailColor : QColor(128, 128, 128));
    // The detail rectangle runs to the row's right edge, so 44 is taken off to keep the text clear
    // of the mark, which starts 34 from that edge.
    p.drawText(l.detail, Qt::AlignLeft | Qt::AlignVCenter, shownDetail(QFontMetricsF(small), l.detail.width() - 44));
    const QRectF c(rect.width() - 34, rect.height() / 2.0 - 11, 22, 22);
    p.setPen(QPen(tintColor.isValid() ? tintColor : QColor(0, 122, 255), 1.5));
    p.setBrush(Qt::NoBrush);
    const RightMark mark = shownRightMark();
    if (mark == RightMark::Checkmark) {
        p.setPen(QPen(p.pen().color(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(c.left() + 3, c.center().y()), QPointF(c.left() + 9, c.bottom() - 4),
                                  QPointF(c.right() - 2, c.top() + 4)}));
    }
    if (mark != RightMark::DetailButton) {
        p.restore();
        return;
    }
    // The detail button.
    p.drawEllipse(c);
    QFont info = font;
    info.setPixelSize(14);
    info.setBold(true);
    info.setItalic(true);
    p.setFont(info);
    p.drawText(c, Qt::AlignCenter, QStringLiteral("i"));
    p.restore();
}

QString GIAccordionViewCell::shownTitle(const QFont& font, qreal width, QFont* used) const
{
    QFont f = font;
    // The first size that fits wins. When even 14 is too wide the loop ends with 14 set, and the
    // name is then cut at that size; a name that fits is measured against the same width.
    for (int size = 17; size >= 14; --size) {
        f.setPixelSize(size);
        if (QFontMetricsF(f).horizontalAdvance(title) <= width)
            break;
    }
    if (used)
        *used = f;
    return platform::elideName(title, QFontMetricsF(f), width);
}

QString GIAccordionViewCell::shownDetail(const QFontMetricsF& fm, qreal width) const
{
    // The split below works only if the line really ends with the kept part; otherwise the line is
    // cut at its end as a whole.
    if (fm.horizontalAdvance(detail) <= width || detailKept.isEmpty() || !detail.endsWith(detailKept))
        return fm.elidedText(detail, Qt::ElideRight, width);
    const qreal kept = fm.horizontalAdvance(detailKept);
    if (kept >= width)
        return fm.elidedText(detailKept, Qt::ElideRight, width);
    const QString front = detail.left(detail.size() - detailKept.size());
    // The front gets what the kept end leaves: with a width of 100 and an end of 60, it is cut to
    // 40.
    const QString cut = fm.elidedText(front, Qt::ElideRight, width - kept);
    // A front cut to nothing or to its ellipsis alone leaves the size only.
    return cut.trimmed().size() <= 1 ? detailKept.trimmed() : cut + detailKept;
}

void GIAccordionViewCell::fill(platform::TableViewCell& cell) const
{
    cell.style = platform::TableViewCell::Style::Subtitle;
    cell.text = title;
    cell.detailText = detail;
    // The colours the row paints with.
    cell.textColor = titleColor;
    cell.detailTextColor = detailColor;
    cell.image = image;
    cell.indentationLevel = indentationLevel;
    cell.indentationWidth = indentationWidth;
    const RightMark mark = shownRightMark();
    cell.accessory = mark == RightMark::DetailButton ? platform::TableViewCell::Accessory::DetailButton
                     : mark == RightMark::Checkmark  ? platform::TableViewCell::Accessory::Checkmark
                                                          : platform::TableViewCell::Accessory::None;
    cell.textElideMode = Qt::ElideMiddle;
    cell.replaceContent = true;
    // The closure owns a copy, since the table may paint after this cell is gone;
    // cellForRowAtIndexPath() fills from a temporary. Later changes to this cell do not reach the
    // copy.
    const GIAccordionViewCell copy = *this;
    cell.paint = [copy](QPainter& painter, const QRect& rect, bool highlighted) {
        copy.paint(painter, rect, highlighted);
    };
}
