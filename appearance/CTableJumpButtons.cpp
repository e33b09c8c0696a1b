/*
 * Keeps two floating buttons in step with a table's scroll position. Each scroll restarts a 100 ms
 * delay, after which check() compares the content height, visible height and offset and sets the
 * free strip and each button's visibility. A tap runs onUp or onDown, which ask the callback for
 * the row count at that moment.
 */
#include "appearance/CTableJumpButtons.h"

#include "appearance/CCreateButton.h"
#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"
#include "platform/widgets/Button.h"
#include "platform/core/MainThread.h"
#include "platform/widgets/TableView.h"

#include <utility>

namespace {
const QString kJumpCheckKey = QStringLiteral("checkUpOrDownButtonShow");
}

CTableJumpButtons::CTableJumpButtons(platform::TableView* table, QWidget* parent, const QColor& tint,
                                     std::function<int()> rowCount)
    : QObject(parent), m_Table(table), m_RowCount(std::move(rowCount))
{
    const QRect frame(0, 0, kSize, kSize);
    m_Up = CCreateButton::createOneMenuButtonNoBorder(
        frame, CImageManager::getOrCreatePubColorImage(QStringLiteral("ko_key_board_up.png"), true),
        [this] { onUp(); }, parent);
    m_Down = CCreateButton::createOneMenuButtonNoBorder(
        frame, CImageManager::getOrCreatePubColorImage(QStringLiteral("ko_key_board_down.png"), true),
        [this] { onDown(); }, parent);
    m_Up->setObjectName(QStringLiteral("btUp"));
    m_Down->setObjectName(QStringLiteral("btDown"));
    for (platform::Button* b : {m_Up, m_Down}) {
        b->setCornerRadius(kSize / 2.0 - 1);
        // Both start hidden and stay so until check() finds a long list.
        b->setAlpha(0);
        b->hide();
    }
    restyle(tint);
    connect(table, &platform::TableView::didScroll, this, [this] { delayCheck(); });
}

void CTableJumpButtons::restyle(const QColor&)
{
    // Opaque over the rows, with the arrow in what reads on it.
    const QColor back = CSkinManager::getSkinManager()->floatingControlColor();
    const QColor mark = CSkinManager::markOn(back);
    for (platform::Button* b : {m_Up, m_Down}) {
        b->setBackgroundColor(back);
        b->setTintColor(mark);
        // The skin's title colours would paint the arrow in the fill's own colour.
        for (auto state : {platform::Button::Normal, platform::Button::Highlighted, platform::Button::Selected,
                           platform::Button::Disabled})
            b->setTitleColor(mark, state);
    }
}

void CTableJumpButtons::place(int x)
{
    const QRect table = m_Table->geometry();
    m_Up->move(x, table.top() + 10);
    m_Down->move(x, table.bottom() - kSize - 10);
    // Raised above their siblings, so that a table sharing their parent does not cover them.
    m_Up->raise();
    m_Down->raise();
}

// QRect::right() is left + width - 1, hence the + 1. For a table 320 wide at x 0, the 48 wide
// strip starts at 272 and the 40 wide button at 276, leaving 4 on either side.
void CTableJumpButtons::placeFromRight(int)
{
    // In the strip the rows leave free at the right while the buttons may show.
    place(m_Table->geometry().right() + 1 - kGutter + (kGutter - kSize) / 2);
}

void CTableJumpButtons::delayCheck()
{
    // Cancelling the pending check under the same key leaves one check for a burst of scrolling.
    platform::MainThread::cancelDelayed(this, kJumpCheckKey);
    platform::MainThread::after(this, 100, [this] { check(); }, kJumpCheckKey);
}

void CTableJumpButtons::check()
{
    const qreal content = m_Table->contentHeight();
    const qreal height = m_Table->visibleHeight();
    const qreal offset = m_Table->contentOffset().y();
    bool up = false;
    bool down = false;
    // With height 400, content 1000 counts as long and 800 does not. For content 1000, offset 0
    // shows only down, 300 shows both, and 600 only up, since 600 + 400 reaches the end.
    const bool longList = content > 2 * height;
    if (longList) {
        up = offset > 50;
        down = offset + height < content;
    }
    // A long list keeps a strip free for them, so that they lie over no row.
    if (m_Table->rightGutter() != (longList ? kGutter : 0)) {
        // Placement runs only when the strip changes, so a table moved or resized without that
        // needs another call to place the buttons.
        m_Table->setRightGutter(longList ? kGutter : 0);
        placeFromRight(0);
    }
    for (auto [button, shown] : {std::pair{m_Up, up}, std::pair{m_Down, down}}) {
        button->setAlpha(shown ? 1 : 0);
        button->setVisible(shown);
    }
}

void CTableJumpButtons::onUp()
{
    if (m_RowCount() > 0)
        m_Table->scrollToRowAtIndexPath({0, 0});
}

void CTableJumpButtons::onDown()
{
    const int rows = m_RowCount();
    // Rows count from 0, so 5 rows lead to row 4. Fewer than two leave nowhere to jump.
    if (rows >= 2)
        m_Table->scrollToRowAtIndexPath({0, rows - 1});
}
