// Popup button panels: sizes, button order, the box's place, scrolling and
// growing, which touches report what, and how panels, popovers and context
// menus close one another.
#include "appearance/CPopupPanelRightView.h"
#include "appearance/CPopupPanelView.h"
#include "appearance/CSkinManager.h"
#include "appearance/FPPopoverController.h"
#include "foundation/engine/CGlobals.h"
#include "platform/widgets/OpenMenus.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/ImageView.h"
#include "tests/appearance/WidgetScreen.h"
#include "tests/support/TestSupport.h"

#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds real panels in a test window and checks them through their geometry, through simulated
// touches and through what their delegate hears. MenuScreen only writes down the calls it gets, so
// a panel that asks to be closed stays up and can be looked at further, while HoldingScreen closes
// the panel it holds and counts the requests. MenuWindow puts a MenuScreen into the window as its
// root. A panel given a parent must be shown afterwards, as Qt hides a widget on setParent, and it
// goes away with that parent; a panel without one is deleted by its test.
class MenuScreen : public SkinnedScreen, public CPopupPanelViewDelegate {
public:
    void buttonClickIndex(int index, platform::Button* button) override
    {
        log << QStringLiteral("click:%1:%2").arg(index).arg(button->title());
    }
    void closePopupPanelView() override { log << QStringLiteral("close"); }
    QStringList log;
};

struct MenuWindow : WidgetScreen {
    explicit MenuWindow(platform::Device::Idiom idiom = platform::Device::Idiom::Phone) : WidgetScreen(idiom)
    {
        // The window lets go of the old root before that is deleted, so that it does not point at
        // a destroyed controller. The new screen is then both root and menu: one object under two
        // pointers, where menu keeps the derived type so that tests can read log.
        window->setRootViewController(nullptr);
        delete root;
        menu = new MenuScreen;
        root = menu;
        window->setRootViewController(menu);
    }
    MenuScreen* menu;
};

const QStringList kFive = {QStringLiteral("Save"), QStringLiteral("Share"), QStringLiteral("Copy"),
                           QStringLiteral("Font"), QStringLiteral("Colours")};

// A screen that holds its panel and closes it when asked, as the app's
// screens do.
class HoldingScreen : public SkinnedScreen, public CPopupPanelViewDelegate {
public:
    void closePopupPanelView() override
    {
        ++closes;
        CPopupPanelViewBase::closeHeld(panel);
    }
    // The panel covers the whole of the given widget, so a touch beside the box still lands on it.
    // show() comes last because setParent hides the widget.
    void open(QWidget* over)
    {
        panel = CPopupPanelRightView::createPopupPanelRightView(kFive, this);
        panel->setParent(over);
        panel->setGeometry(over->rect());
        panel->show();
    }
    QPointer<CPopupPanelRightView> panel;
    int closes = 0;
};

// Closed counts in either form: deleted, which leaves the QPointer null, or still there but
// hidden. The null test must come first, as isHidden would otherwise be called through a null
// pointer.
bool hidden(const QPointer<CPopupPanelRightView>& panel)
{
    return !panel || panel->isHidden();
}

// Whether each button shows its whole title at its own font size.
void expectTitlesFit(const CPopupPanelViewBase* panel)
{
    for (const platform::Button* b : panel->buttons()) {
        const qreal text = QFontMetricsF(b->font()).horizontalAdvance(b->title());
        EXPECT_LE(text, b->width()) << b->title().toStdString();
    }
}

} // namespace

TEST(CPopupPanelView, FiveButtonsInOrderUnderTheBarOnAPhone)
{
    MenuWindow screen;
    // The row height of 40 used below holds only while the font size adds nothing to a cell, so
    // the test stops here if it does.
    ASSERT_EQ(CSkinManager::addTheHeightUseTextSizeForCell(), 0);
    auto* panel = CPopupPanelRightView::createPopupPanelRightView(kFive, screen.menu);
    panel->setParent(screen.view());
    panel->show();
    QApplication::processEvents();

    EXPECT_EQ(panel->geometry(), screen.view()->rect());
    // Five rows of 40, a gap of 10 after each and 10 above the first make 200 + 50 + 10 = 260, the
    // box height checked further down.
    EXPECT_EQ(panel->getBodyHeight(), 5 * 40 + 5 * 10 + 10);
    const QList<platform::Button*> buttons = panel->buttons();
    ASSERT_EQ(buttons.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(buttons[i]->title(), kFive[i]);
        EXPECT_EQ(buttons[i]->property("tag").toInt(), i);
        // Each row starts 50 below the last: the third button, i = 2, lies at y = 110. With x = 50
        // and a width of m_ButtonWidth - 10 its right edge stays 10 short of m_MaxWidth, which is
        // m_ButtonWidth + 50.
        EXPECT_EQ(buttons[i]->geometry(), QRect(50, 10 + 50 * i, panel->m_ButtonWidth - 10, 40));
    }
    // The box hugs the right edge just under the bar.
    const QRect box = panel->m_BackImageView->geometry();
    EXPECT_EQ(box, QRect(panel->width() - 4 - panel->m_MaxWidth, 37, panel->m_MaxWidth, 260));
    EXPECT_EQ(panel->m_ScrollView->geometry(), box);
    EXPECT_EQ(panel->m_MaxWidth, panel->m_ButtonWidth + 50);

    auto* left = CPopupPanelView::createPopupPanelView(kFive, screen.menu);
    EXPECT_EQ(left->m_BackImageView->geometry().x(), 4);
    delete left;
}

TEST(CPopupPanelView, PadRowsAndGaps)
{
    MenuWindow screen(platform::Device::Idiom::Pad);
    auto* panel = CPopupPanelRightView::createPopupPanelRightView(kFive.mid(0, 2), screen.menu);
    // The pad has rows of 60 and gaps of 20, so two entries make 120 + 40 + 20 = 180, and the
    // second button starts at 20 + 60 + 20 = 100.
    EXPECT_EQ(panel->getBodyHeight(), 2 * 60 + 2 * 20 + 20);
    EXPECT_EQ(panel->buttons().at(1)->geometry().y(), 20 + 60 + 20);
    EXPECT_EQ(panel->m_BackImageView->geometry().y(), 42);
    EXPECT_EQ(panel->m_MaxWidth, panel->m_ButtonWidth + 70);
    delete panel;
}

TEST(CPopupPanelView, ALongFirstNameFillsANarrowScreen)
{
    MenuWindow screen;
    screen.window->resize(220, 600);
    QApplication::processEvents();
    auto* panel = CPopupPanelRightView::createPopupPanelRightView(
        {QStringLiteral("A very long first entry of the menu, longer than the screen"), QStringLiteral("B")},
        screen.menu);
    // The first name alone is wider than the window, so the box is capped at the width less 5:
    // 215. Taking off the 50 beside the buttons leaves 165 for m_ButtonWidth, and the box begins
    // at 220 - 4 - 215 = 1, still on the screen.
    EXPECT_EQ(panel->m_MaxWidth, 220 - 5);
    EXPECT_EQ(panel->m_ButtonWidth, 220 - 5 - 50);
    EXPECT_EQ(panel->m_BackImageView->geometry().x(), 220 - 4 - 215);
    delete panel;
}

TEST(CPopupPanelView, TouchesOutsideCloseButtonsReport)
{
    MenuWindow screen;
    auto* panel = CPopupPanelRightView::createPopupPanelRightView(kFive, screen.menu);
    panel->setParent(screen.view());
    panel->show();
    QApplication::processEvents();

    // A button reports its index and button, and does not close the panel.
    platform::Button* third = panel->buttons().at(2);
    QTest::mouseClick(third, Qt::LeftButton, {}, third->rect().center());
    // Indexes count from 0, so the third button reports 2. Comparing the whole list also shows
    // that the touch did not reach the panel as a request to close.
    EXPECT_EQ(screen.menu->log, QStringList{QStringLiteral("click:2:Copy")});
    EXPECT_TRUE(panel->isVisible());

    // Inside the box but on no button: nothing.
    screen.menu->log.clear();
    const QRect box = panel->m_BackImageView->geometry();
    // The buttons start at x = 50 and y = 10, so (5, 5) lies in the box's margin. The log was
    // cleared first, otherwise the earlier click would still be in it.
    QTest::mouseClick(panel->m_ScrollView->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(screen.menu->log.isEmpty());

    // Outside the box: the delegate is asked to close.
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(box.left() - 20, box.bottom() + 40));
    EXPECT_EQ(screen.menu->log, QStringList{QStringLiteral("close")});
}

TEST(CPopupPanelView, TallMenuScrollsAndGrowsOnATallerScreen)
{
    MenuWindow screen;
    screen.window->resize(390, 300);
    QApplication::processEvents();
    QStringList names;
    for (int i = 0; i < 12; ++i)
        names << QStringLiteral("Entry %1").arg(i);
    auto* panel = CPopupPanelRightView::createPopupPanelRightView(names, screen.menu);
    panel->setParent(screen.view());
    panel->show();
    QApplication::processEvents();
    const int body = panel->getBodyHeight();
    // The box may use the window's height less 37 above it and 50 below: 213 here and 413 at a
    // height of 500. Twelve entries need 12 * 40 + 12 * 10 + 10 = 610, so at 1200, with room for
    // 1113, the content sets the height.
    EXPECT_EQ(panel->m_BackImageView->height(), 300 - 37 - 50);
    EXPECT_GT(panel->m_ScrollView->verticalScrollBar()->maximum(), 0);

    // Turned to a taller screen: the box grows, at most to its content.
    screen.window->resize(390, 500);
    QApplication::processEvents();
    EXPECT_EQ(panel->m_BackImageView->height(), 500 - 37 - 50);
    screen.window->resize(390, 1200);
    QApplication::processEvents();
    EXPECT_EQ(panel->m_BackImageView->height(), body);
    EXPECT_EQ(panel->m_ScrollView->geometry(), panel->m_BackImageView->geometry());
    // The box stays at the right edge.
    EXPECT_EQ(panel->m_BackImageView->geometry().right(), 390 - 4 - 1);
}

TEST(CPopupPanelView, ToggleEntryText)
{
    MenuWindow screen;
    auto* panel = CPopupPanelRightView::createPopupPanelRightView(kFive, screen.menu);
    panel->changeTagButtonText(1, QStringLiteral("Hide"));
    // Tags run from 0 to 4, so 9 matches no button and the call must go by without a crash.
    panel->changeTagButtonText(9, QStringLiteral("none"));
    EXPECT_EQ(panel->buttons().at(1)->title(), QStringLiteral("Hide"));
    delete panel;
}

TEST(CPopupPanelView, Screenshot)
{
    MenuWindow screen;
    auto* panel = CPopupPanelRightView::createPopupPanelRightView(kFive, screen.menu);
    panel->setParent(screen.view());
    panel->show();
    const QImage shot = screen.shot(QStringLiteral("popup-panel"));
    // The box is drawn: its border differs from the plain background.
    const QRect box = panel->m_BackImageView->geometry();
    EXPECT_NE(shot.pixelColor(box.left() + box.width() / 2, box.top()), shot.pixelColor(5, box.top()));
}

TEST(CPopupPanelView, TheLongestNameSetsTheWidth)
{
    for (const auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        MenuWindow screen(idiom);
        // In the third list the long name comes last, so a width taken from the first name alone
        // would not hold it.
        const QStringList cases[] = {
            {QStringLiteral("New file"), QStringLiteral("Save code"), QStringLiteral("Save as PDF"),
             QStringLiteral("Line spacing")},
            {QStringLiteral("新建文件"), QStringLiteral("保存代码"), QStringLiteral("保存为 PDF"),
             QStringLiteral("扫描二维码")},
            {QStringLiteral("A"), QStringLiteral("A much longer last entry")},
        };
        for (const QStringList& names : cases) {
            SCOPED_TRACE(names.last().toStdString());
            auto* panel = CPopupPanelRightView::createPopupPanelRightView(names, screen.menu);
            expectTitlesFit(panel);
            // The box holds the buttons and stays on the screen.
            for (const platform::Button* b : panel->buttons())
                EXPECT_LE(b->geometry().right(), panel->m_MaxWidth);
            EXPECT_GE(panel->m_BackImageView->geometry().x(), 0);
            delete panel;
        }
    }
}

TEST(CPopupPanelView, RowIconsKeepTheirReadableColours)
{
    MenuWindow screen;
    CGlobals::getGlobals()->setIsNeedRandomColor(true);
    CSkinManager* skin = CSkinManager::getSkinManager();
    // Makes a fresh panel, reads the tints and deletes it, so each call stands for opening the
    // menu once. Row icons are told from other image views by their size of 15 by 15.
    auto tints = [&] {
        auto* panel = CPopupPanelRightView::createPopupPanelRightView(kFive, screen.menu);
        QList<QColor> out;
        for (const platform::ImageView* icon : panel->findChildren<platform::ImageView*>())
            if (icon->size() == QSize(15, 15))
                out << icon->tintColor();
        delete panel;
        return out;
    };
    for (const QColor& back : {QColor(Qt::white), QColor(Qt::black), QColor(128, 128, 128), QColor(250, 240, 200)}) {
        skin->changeBackColor(back, false);
        const QList<QColor> first = tints();
        // One icon for each entry; without this check an empty list would equal another empty one
        // and the loop below would test nothing.
        ASSERT_EQ(first.size(), kFive.size());
        // Opening the menu again shows the same colours.
        EXPECT_EQ(tints(), first);
        for (const QColor& c : first)
            EXPECT_GE(CSkinManager::contrastRatio(c, back), 3.0) << c.name().toStdString() << " on "
                                                                 << back.name().toStdString();
    }
    // The skin manager is shared by the tests of the process, so the last background colour must
    // not stay behind.
    CSkinManager::resetForTesting();
}

TEST(CPopupPanelView, EscapeAndOtherMenusClosePanelsAndPopovers)
{
    WidgetScreen window(platform::Device::Idiom::Pad);
    // Two screens side by side in one window, as the pad's panes stand.
    HoldingScreen left;
    HoldingScreen right;
    const int half = window.view()->width() / 2;
    left.view()->setParent(window.view());
    left.view()->setGeometry(0, 0, half, window.view()->height());
    right.view()->setParent(window.view());
    right.view()->setGeometry(half, 0, half, window.view()->height());
    left.view()->show();
    right.view()->show();
    // The key presses below are sent to this field, not to a panel, so a close shows that Escape
    // is caught on its way to the focused control.
    auto* field = new QLineEdit(right.view());
    field->setGeometry(10, 700, 200, 30);
    field->show();
    field->setFocus();
    QApplication::processEvents();

    // Escape closes the open panel, and only the panel sees it.
    left.open(left.view());
    EXPECT_TRUE(platform::OpenMenus::isOpen(left.panel));
    field->setText(QStringLiteral("kept"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(left.closes, 1);
    EXPECT_TRUE(hidden(left.panel));
    EXPECT_EQ(platform::OpenMenus::count(), 0);
    // With nothing open, Escape is the focused control's own again.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(left.closes, 1);

    // Opening one screen's menu closes the other screen's.
    left.open(left.view());
    right.open(right.view());
    // Escape brought the first close; opening the right panel brings the second, which goes
    // through the left screen's own closePopupPanelView.
    EXPECT_EQ(left.closes, 2);
    EXPECT_TRUE(hidden(left.panel));
    EXPECT_FALSE(hidden(right.panel));

    // A popover closes the open panel; Escape then closes the popover.
    auto* sender = new platform::Button(left.view());
    sender->setGeometry(10, 10, 80, 30);
    sender->show();
    QPointer<FPPopoverController> popover =
        FPPopoverController::createPopoverControlerAndShowForMenu({QStringLiteral("One")}, sender, nullptr);
    ASSERT_TRUE(popover);
    EXPECT_EQ(right.closes, 1);
    EXPECT_TRUE(hidden(right.panel));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(testsupport::waitFor([&] {
        // A deleteLater posted at this loop level is not carried out by processEvents, so the
        // deferred deletes are sent by hand; isNull() turns true only once the popover is really
        // destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return popover.isNull();
    }));

    // A context menu coming up closes the open panel.
    right.open(right.view());
    QMenu menu;
    menu.addAction(QStringLiteral("Copy"));
    // exec() blocks in its own event loop. The timer set beforehand fires inside that loop and
    // closes the menu, without which the test would hang.
    QTimer::singleShot(0, &menu, [&menu] { menu.close(); });
    menu.exec(QPoint(100, 100));
    EXPECT_EQ(right.closes, 2);
    EXPECT_TRUE(hidden(right.panel));
    EXPECT_EQ(platform::OpenMenus::count(), 0);
}
