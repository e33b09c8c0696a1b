// The file manager's scroll-to-top and scroll-to-bottom buttons.
#include "files/GIAccordionViewController.h"

#include "appearance/CCreateButton.h"
#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"
#include "platform/Button.h"
#include "platform/MainThread.h"
#include "platform/TableView.h"

namespace {
constexpr int kScrollButtonSize = 40;
const QString kScrollCheckKey = QStringLiteral("checkUpOrDownButtonShow");
} // namespace

// Builds both buttons once; the check on _btUp makes later calls do nothing, so the scroll signal
// is connected a single time. The buttons start hidden and stay so until a check after scrolling
// finds a use for them.
void GIAccordionViewController::createUpDownButtons()
{
    if (_btUp)
        return;
    CSkinManager* skin = CSkinManager::getSkinManager();
    QWidget* content = m_ContentViewForAllInterface();
    const QRect frame(0, 0, kScrollButtonSize, kScrollButtonSize);
    _btUp = CCreateButton::createOneMenuButtonNoBorder(
        frame, CImageManager::getOrCreatePubColorImage(QStringLiteral("ko_key_board_up.png"), true),
        [this] { onUp(); }, content);
    _btDown = CCreateButton::createOneMenuButtonNoBorder(
        frame, CImageManager::getOrCreatePubColorImage(QStringLiteral("ko_key_board_down.png"), true),
        [this] { onDown(); }, content);
    for (platform::Button* b : {_btUp, _btDown}) {
        b->setBackgroundColor(skin->borderColor());
        b->setTintColor(skin->clickTextColor());
        // 40 / 2 - 1 = 19, just short of a full circle.
        b->setCornerRadius(kScrollButtonSize / 2.0 - 1);
        b->setAlpha(0);
        b->hide();
    }
    _btUp->setObjectName(QStringLiteral("btUp"));
    _btDown->setObjectName(QStringLiteral("btDown"));
    connect(m_TableView(), &platform::TableView::didScroll, this, [this] { delayDoCheckUpOrDownButtonShow(); });
    layoutUpDownButtons();
}

void GIAccordionViewController::layoutUpDownButtons()
{
    if (!_btUp)
        return;
    // QRect::right() is left + width - 1. For a table at 0 with width 400, x becomes 399 - 40 - 64
    // = 295.
    const QRect table = m_TableView()->geometry();
    // Left of the rows' detail buttons.
    const int x = table.right() - kScrollButtonSize - 64;
    _btUp->move(x, table.top() + 10);
    _btDown->move(x, table.bottom() - kScrollButtonSize - 10);
    // Raised so that sibling widgets, such as ones added later, do not cover them.
    _btUp->raise();
    _btDown->raise();
}

void GIAccordionViewController::delayDoCheckUpOrDownButtonShow()
{
    // Each scroll event drops the waiting check and starts a new wait under the same key, so the
    // buttons are updated once scrolling pauses, not at every step.
    platform::MainThread::cancelDelayed(this, kScrollCheckKey);
    platform::MainThread::after(this, 100, [this] { checkUpOrDownButtonShow(); }, kScrollCheckKey);
}

void GIAccordionViewController::checkUpOrDownButtonShow()
{
    if (!_btUp)
        return;
    platform::TableView* table = m_TableView();
    const qreal content = table->contentHeight();
    const qreal height = table->visibleHeight();
    const qreal offset = table->contentOffset().y();
    bool up = false;
    bool down = false;
    // Content of up to two screens shows neither button. With height 600 and content 1300, offset
    // 0 shows only the down button; at offset 700 the up button shows and down goes, as 700 + 600
    // is not below 1300.
    if (content > 2 * height) {
        up = offset > 50;
        down = offset + height < content;
    }
    for (auto [button, shown] : {std::pair{_btUp, up}, std::pair{_btDown, down}}) {
        button->setAlpha(shown ? 1 : 0);
        button->setVisible(shown);
    }
}

void GIAccordionViewController::onUp()
{
    // An empty table has no row 0 to scroll to.
    if (currentRowCount() > 0)
        m_TableView()->scrollToRowAtIndexPath({0, 0});
}

void GIAccordionViewController::onDown()
{
    const int rows = currentRowCount();
    // Rows count from 0, so the last is rows - 1; a single row needs no jump.
    if (rows >= 2)
        m_TableView()->scrollToRowAtIndexPath({0, rows - 1});
}
