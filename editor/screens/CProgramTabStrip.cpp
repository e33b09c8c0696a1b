/*
 * Lays the tabs side by side on a content widget that scrolls sideways, in the order of m_List. A
 * tab's place follows from its index through tabFrame, so appending, removing and dragging change
 * the list and move the widgets to match, then place the underline again. During a drag the held
 * tab moves freely while those it passes jump by one width; tabMovedEnd then sets it into its own
 * slot.
 */
#include "editor/screens/CProgramTabStrip.h"

#include "appearance/CSkinManager.h"
#include "editor/screens/CProgramTab.h"
#include "platform/widgets/ScrollIndicators.h"
#include "platform/widgets/SidewaysWheel.h"

#include <QResizeEvent>
#include <QScrollBar>

CProgramTabStrip::CProgramTabStrip(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("tabsView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("tabsContent"));
    content->setAutoFillBackground(false);
    content->resize(contentSize(0).width(), kHeight);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
    // A child of the content and not of the viewport, so it scrolls along with the tabs.
    m_Underline = new QWidget(content);
    m_Underline->setObjectName(QStringLiteral("selectedTabUnderline"));
    m_Underline->setAutoFillBackground(true);
    m_Underline->hide();
    // An ordinary wheel reaches the tabs out of sight, and a sign at each
    // cut edge tells that there are more.
    platform::SidewaysWheel::install(this);
    // Comes last because it colours the underline, which must exist by then.
    changeColor();
}

QRect CProgramTabStrip::tabFrame(int index)
{
    const int w = CProgramTab::tabWidth();
    // With tabs 100 wide, index 2 starts at 202.
    return QRect(2 + index * w, 2, w, kTabHeight);
}

QSize CProgramTabStrip::contentSize(int count)
{
    return QSize(count * CProgramTab::tabWidth() + 5, 23);
}

void CProgramTabStrip::updateContentSize()
{
    widget()->resize(contentSize(int(m_List.count())).width(), kHeight);
}

void CProgramTabStrip::appendTab(CProgramTab* tab)
{
    tab->setParent(widget());
    // Before the append, the count is the index the new tab will have.
    tab->setGeometry(tabFrame(int(m_List.count())));
    tab->show();
    m_List.append(tab);
    updateContentSize();
    // Read after the resize, so the new tab is included: five tabs of 100 make 505, and a viewport
    // of 320 is scrolled to 185, its far end.
    const int contentWidth = widget()->width();
    if (contentWidth > viewport()->width())
        horizontalScrollBar()->setValue(contentWidth - viewport()->width());
    updateUnderline();
}

qsizetype CProgramTabStrip::removeTab(CProgramTab* tab)
{
    const qsizetype i = m_List.indexOf(tab);
    if (i < 0)
        return i;
    // The tabs to the right close the gap. The removed tab is neither hidden nor deleted here, and
    // an unknown tab returns -1 with nothing changed.
    for (qsizetype j = i + 1; j < m_List.count(); ++j)
        m_List.tabs()[j]->incrementOffset();
    m_List.remove(tab);
    updateContentSize();
    updateUnderline();
    return i;
}

void CProgramTabStrip::setSelectedTab(CProgramTab* tab)
{
    m_List.setSelected(tab);
    updateUnderline();
    ensureSelectedVisible();
}

void CProgramTabStrip::ensureSelectedVisible()
{
    if (CProgramTab* tab = m_List.selectedInList())
        ensureWidgetVisible(tab, 0, 0);
}

void CProgramTabStrip::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The strip gets its width only once the screen is laid out.
    ensureSelectedVisible();
}

void CProgramTabStrip::updateUnderline()
{
    CProgramTab* selected = m_List.selectedInList();
    if (!selected) {
        m_Underline->hide();
        return;
    }
    const QRect f = selected->geometry();
    // QRect::bottom() is the last row inside the tab, so one more is the first row below it.
    m_Underline->setGeometry(f.x(), f.bottom() + 1, f.width(), kUnderlineHeight);
    m_Underline->show();
    // A dragged tab raises itself, so the underline has to be raised again to stay visible.
    m_Underline->raise();
}

void CProgramTabStrip::changeColor()
{
    QPalette p = m_Underline->palette();
    CSkinManager* skin = CSkinManager::getSkinManager();
    p.setColor(QPalette::Window, skin->clickTextColor());
    m_Underline->setPalette(p);
    // The strip lies on the editor's bar (the page's own background under a
    // picture).
    platform::showScrollEdgeHints(
        this, skin->getBackGroundUseImage() ? skin->backColor() : skin->navigationBarcolor(), skin->clickTextColor());
}

void CProgramTabStrip::tabMoved(CProgramTab* tab)
{
    const int w = CProgramTab::tabWidth();
    const int c = tab->geometry().center().x();
    const qsizetype i = m_List.indexOf(tab);
    if (i < 0)
        return;
    const QRect slot = tabFrame(int(i));
    // The middle of the tab's slot decides the direction. At index 1 with a width of 100 the slot
    // starts at 102 and its middle is 152, so a centre at 140 means a drag to the left.
    const int mid = slot.x() + slot.width() / 2;
    QScrollBar* sb = horizontalScrollBar();
    int shift = 0;
    if (c < mid && i > 0) {
        // When the held tab runs past the visible edge, the neighbouring slot is scrolled into
        // view so the drag can go on.
        if (sb->value() > tab->x())
            ensureVisible(tabFrame(int(i - 1)).x(), 0, 0, 0);
        // Passed tabs move against the drag: right by one width when it goes left, left when it
        // goes right.
        shift = w;
    } else if (c >= mid && i < m_List.count() - 1) {
        if (sb->value() + width() < tab->geometry().right())
            ensureVisible(tabFrame(int(i + 1)).right(), 0, 0, 0);
        shift = -w;
    }
    // The other tabs are compared by their centres, read before the loop below moves them.
    const QList<CProgramTab*> passed =
        m_List.drag(tab, c, mid, [](const CProgramTab* other) { return other->geometry().center().x(); });
    for (CProgramTab* other : passed)
        other->move(other->x() + shift, other->y());
    updateUnderline();
}

void CProgramTabStrip::tabMovedEnd(CProgramTab* tab)
{
    const qsizetype i = m_List.indexOf(tab);
    // The list already has the new order, so the index gives the slot where the dropped tab
    // belongs.
    if (i >= 0)
        tab->setGeometry(tabFrame(int(i)));
    updateUnderline();
}
