// Popup button panels: sizes, button order, the box's place, scrolling and
// growing, and which touches report what.
#include "appearance/CPopupPanelRightView.h"
#include "appearance/CPopupPanelView.h"
#include "appearance/CSkinManager.h"
#include "platform/Button.h"
#include "platform/ImageView.h"
#include "tests/appearance/WidgetScreen.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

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

} // namespace

TEST(CPopupPanelView, FiveButtonsInOrderUnderTheBarOnAPhone)
{
    MenuWindow screen;
    ASSERT_EQ(CSkinManager::addTheHeightUseTextSizeForCell(), 0);
    auto* panel = CPopupPanelRightView::createPopupPanelRightView(kFive, screen.menu);
    panel->setParent(screen.view());
    panel->show();
    QApplication::processEvents();

    EXPECT_EQ(panel->geometry(), screen.view()->rect());
    EXPECT_EQ(panel->getBodyHeight(), 5 * 40 + 5 * 10 + 10);
    const QList<platform::Button*> buttons = panel->buttons();
    ASSERT_EQ(buttons.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(buttons[i]->title(), kFive[i]);
        EXPECT_EQ(buttons[i]->property("tag").toInt(), i);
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
    EXPECT_EQ(screen.menu->log, QStringList{QStringLiteral("click:2:Copy")});
    EXPECT_TRUE(panel->isVisible());

    // Inside the box but on no button: nothing.
    screen.menu->log.clear();
    const QRect box = panel->m_BackImageView->geometry();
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
