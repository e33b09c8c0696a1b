// First-use help: the framed notes and help pictures follow the help
// setting, their switch turns help off for the whole app, a click elsewhere
// removes one overlay; the what's-new page opens from the learn tab's menu
// and its password row goes through the lock.
#include "appearance/CNotifyController.h"
#include "app/CAppScreens.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CHelpNoteOneRect.h"
#include "foundation/shell/CPassWordSetController.h"
#include "foundation/shell/CScreenRegistry.h"
#include "platform/core/Device.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Switch.h"
#include "tests/support/PatternLock.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tools/CLearnController.h"
#include "tools/CNewFunctionInVersionController.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::text;

class HelpOverlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetHome();
        screen = std::make_unique<testsupport::ScreenWindow>();
    }
    void TearDown() override { screen.reset(); }
    // The overlays that are direct children of the screen's view. Either class counts; deeper
    // descendants are not looked at.
    QList<QWidget*> overlays() const
    {
        QList<QWidget*> out;
        for (QObject* c : screen->view()->children())
            if (qobject_cast<CHelpNoteOneRect*>(c) || qobject_cast<CHelpView*>(c))
                out << static_cast<QWidget*>(c);
        return out;
    }
    // A QPointer turns null when its widget is deleted, so an overlay that was deleted and one
    // that is merely hidden both count as gone.
    bool gone(QPointer<QWidget> w) { return testsupport::waitFor([&] { return !w || !w->isVisible(); }); }

    std::unique_ptr<testsupport::ScreenWindow> screen;
};

TEST_F(HelpOverlay, OnlyWhileHelpIsOn)
{
    const QRect run(20, 40, 44, 30);
    CGlobals::getGlobals()->setIsNeedHelp(false, true);
    EXPECT_EQ(CHelpNoteOneRect::addHelpViewTo(screen->view(), run, "note", "one", "two"), nullptr);
    // The same picture opens further down with help on, so the null here comes from the setting.
    EXPECT_EQ(CHelpView::addHelpViewTo(screen->view(), "node/lock.png"), nullptr);
    EXPECT_TRUE(overlays().isEmpty());

    CGlobals::getGlobals()->setIsNeedHelp(true, true);
    CHelpNoteOneRect* note = CHelpNoteOneRect::addHelpViewTo(screen->view(), run, "note", "one", "two");
    ASSERT_TRUE(note);
    // The overlay covers the whole view from its origin, so an area given in view coordinates is
    // also the frame's geometry inside the overlay.
    EXPECT_EQ(note->geometry(), screen->view()->rect());
    EXPECT_TRUE(note->m_IsNeedHelp()->isChecked());
    EXPECT_EQ(note->m_Label()->text(), text("closeHelp"));
    EXPECT_EQ(note->m_ViewLable()->text(), "one");
    EXPECT_EQ(note->m_ViewLable2()->text(), "two");
    ASSERT_EQ(note->frames().size(), 1);
    EXPECT_EQ(note->frames()[0]->geometry(), run);
    EXPECT_EQ(note->notes()[0]->text(), "note");
    // Under its area, from the area's left edge.
    EXPECT_GT(note->notes()[0]->y(), run.bottom());
    EXPECT_EQ(note->notes()[0]->x(), run.left());
    note->addOneRect(QRect(200, 40, 40, 30), QString());
    note->addOneRect(QRect(200, 40, 40, 30), "more");
    // The two calls name the same area, the first without a text, and together add one frame: the
    // count goes from 1 to 2, not to 3.
    EXPECT_EQ(note->frames().size(), 2);
    // An area at the right edge has its note under it, ending under it (the
    // screen's margin kept), on the screen and clear of the other notes; a note is as high as
    // its lines.
    const QRect edge(note->width() - 44, 40, 44, 30);
    note->addOneRect(edge, "a note at the edge of the screen");
    // Relies on notes() keeping the order in which the notes were added.
    platform::Label* edgeNote = note->notes().last();
    EXPECT_TRUE(note->rect().contains(edgeNote->geometry()));
    // With the next check this puts the note's last column within the 44 columns of the area, so
    // the text grows to the left and not off the screen.
    EXPECT_LE(edgeNote->geometry().right(), edge.right());
    EXPECT_GE(edgeNote->geometry().right(), edge.left());
    EXPECT_GT(edgeNote->y(), edge.bottom());
    // heightForWidth gives the height the wrapped text needs at this width; a lower label would
    // cut off its last lines.
    EXPECT_GE(edgeNote->height(), edgeNote->heightForWidth(edgeNote->width()));
    for (platform::Label* other : note->notes())
        EXPECT_TRUE(other == edgeNote || !other->geometry().intersects(edgeNote->geometry())) << other->text().toStdString();
    // Without middle texts there are no middle lines.
    CHelpNoteOneRect* bare = CHelpNoteOneRect::addHelpViewTo(screen->view(), run, "note", "", "");
    // An empty text leaves the pointer null and makes no empty label, so code using these labels
    // has to check them first.
    EXPECT_EQ(bare->m_ViewLable(), nullptr);
    EXPECT_EQ(bare->m_ViewLable2(), nullptr);

    CHelpView* picture = CHelpView::addHelpViewTo(screen->view(), "node/lock.png");
    ASSERT_TRUE(picture);
    // Unlike the framed notes, of which a second was just added to the same view, a picture is
    // refused while another is up.
    EXPECT_EQ(CHelpView::addHelpViewTo(screen->view(), "node/lock.png"), nullptr) << "one picture at a time";
    EXPECT_EQ(CHelpView::addHelpViewTo(screen->view(), "no/such/picture.png"), nullptr);
}

// A note over a control, on both devices in both languages, for the eye.
TEST_F(HelpOverlay, Pictures)
{
    CGlobals::getGlobals()->setIsNeedHelp(true, true);
    for (auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        // Language 2 is English and 1 is Chinese, as the picture names below show.
        for (int language : {2, 1}) {
            // Set before the window and the note are made, since text() is looked up when the note
            // is added.
            CGlobals::getGlobals()->setLanguageType(language, false);
            testsupport::ScreenWindow window(idiom);
            CHelpNoteOneRect* note = CHelpNoteOneRect::addHelpViewTo(window.view(), QRect(20, 60, 60, 36),
                                                                     text("execute"), text("closeHelp"), QString());
            ASSERT_TRUE(note);
            EXPECT_EQ(note->geometry(), window.view()->rect());
            // Gives four pictures, from help-note-phone-en to help-note-pad-zh.
            window.shot(QStringLiteral("help-note-%1-%2")
                            .arg(idiom == platform::Device::Idiom::Pad ? "pad" : "phone", language == 2 ? "en" : "zh"));
        }
    }
    // The language is held in the global settings and would otherwise stay Chinese for the tests
    // that follow.
    CGlobals::getGlobals()->setLanguageType(2, false);
}

TEST_F(HelpOverlay, TheSwitchTurnsHelpOffEverywhereAClickElsewhereRemovesOne)
{
    CGlobals::getGlobals()->setIsNeedHelp(true, true);
    // QPointers, because a click may delete the overlay while the test still holds it.
    QPointer<QWidget> first = CHelpNoteOneRect::addHelpViewTo(screen->view(), QRect(10, 10, 30, 30), "a", "", "");
    QPointer<QWidget> second = CHelpNoteOneRect::addHelpViewTo(screen->view(), QRect(10, 10, 30, 30), "b", "", "");
    // The click is sent to the second overlay in its own coordinates. The framed area ends at 10 +
    // 30 - 1 = 39, so 200, 200 is well outside it.
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_TRUE(gone(second));
    EXPECT_TRUE(first && first->isVisible());
    // Clicking one overlay away is not an answer about help as a whole: the setting and the other
    // overlay stay.
    EXPECT_TRUE(CGlobals::getGlobals()->getIsHelp());

    auto* note = static_cast<CHelpNoteOneRect*>(first.data());
    QTest::mouseClick(note->m_IsNeedHelp(), Qt::LeftButton);
    EXPECT_TRUE(gone(first));
    EXPECT_FALSE(CGlobals::getGlobals()->getIsHelp());

    // A picture's switch clears the pictures of the registered screens too.
    CGlobals::getGlobals()->setIsNeedHelp(true, true);
    // Puts this screen in a slot of the registry, so that the switch reaches it as one of the
    // app's screens.
    CControllerManager::setScreen(CControllerManager::Slot::SetController, screen->root);
    QPointer<QWidget> a = CHelpView::addHelpViewTo(screen->view(), "node/lock.png");
    QPointer<QWidget> b = CHelpNoteOneRect::addHelpViewTo(screen->view(), QRect(1, 1, 5, 5), "c", "", "");
    ASSERT_TRUE(a && b);
    QTest::mouseClick(static_cast<CHelpView*>(a.data())->m_IsNeedHelp(), Qt::LeftButton);
    EXPECT_TRUE(gone(a));
    EXPECT_TRUE(gone(b));
    EXPECT_FALSE(CGlobals::getGlobals()->getIsHelp());
    // The slot outlives the test but the screen does not, so it is emptied before TearDown
    // destroys the window.
    CControllerManager::setScreen(CControllerManager::Slot::SetController, nullptr);
}

class WhatsNewPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetHome();
        // Drops whatever an earlier test registered, so the pages opened here are the ones the app
        // itself registers.
        CScreenRegistry::clearForTesting();
        CAppScreens::registerAll();
        screen = std::make_unique<testsupport::ScreenWindow>(platform::Device::Idiom::Phone,
                                                             CLearnController::createLearnController());
        learn = CControllerManager::getLearnController();
        // A fatal failure in SetUp skips the test body, so the test can use learn without checking
        // it; TearDown still runs.
        ASSERT_TRUE(testsupport::waitFor([&] { return learn && learn->isOnScreen(); }));
    }
    void TearDown() override
    {
        // Dismisses the presented screens from the top down until the root is left. Each round
        // waits for the top to change, or the next one could dismiss the same screen again.
        while (platform::ViewController* shown = top()) {
            if (shown == screen->root)
                break;
            shown->presentingViewController()->dismissViewControllerAnimated(false);
            testsupport::waitFor([&] { return top() != shown; });
        }
        // The window goes first, while the registries its screens may still use are filled; they
        // are reset after it.
        screen.reset();
        CScreenRegistry::clearForTesting();
        CControllerManager::clearForTesting();
        CGlobals::resetForTesting();
    }
    platform::ViewController* top() const
    {
        // The chain runs from the root to the screen presented last, so its last entry is the one
        // the user sees. It may be empty, which gives null.
        const auto chain = platform::ViewController::presentationChain(screen->window.get());
        return chain.isEmpty() ? nullptr : chain.last();
    }
    CLearnController* learn = nullptr;
    std::unique_ptr<testsupport::ScreenWindow> screen;
};

TEST_F(WhatsNewPage, OpensFromTheLearnMenuAndItsPasswordRowGoesThroughTheLock)
{
    // A known text in the notice label: finding it unchanged below shows that opening the page put
    // up no notice of its own.
    CNotifyController::notify("-");
    learn->buttonClickIndex(1, nullptr);
    CNewFunctionInVersionController* page = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        page = qobject_cast<CNewFunctionInVersionController*>(top());
        // Being on screen is not enough: the transition must be over too before the next page is
        // opened from this one.
        return page && page->isOnScreen() && !screen->window->isInTransition();
    }));
    EXPECT_EQ(CNotifyController::getNotifyController()->m_NotifyLabel()->text(), "-");
    EXPECT_EQ(page->m_TableValues,
              (QList<QStringList>{{text("passWord")}, {text("shareApp")}, {text("fileSys")}}));

    // With a password the lock comes first: a wrong pattern leaves it up.
    CGlobals::getGlobals()->setPassword(QStringLiteral("010203"), true);
    page->didClickOneCellDo(text("passWord"));
    DrawPatternLockViewController* lock = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        // The assignment is part of the condition: while no lock is up the pointer is null and the
        // rest is not evaluated.
        return (lock = testsupport::topLock(screen->window.get())) && lock->isOnScreen() &&
               !screen->window->isInTransition();
    }));
    lock->layoutIfNeeded();
    // Would be 010204, which differs from the stored pattern in the last dot only.
    testsupport::drawDots(lock, {1, 2, 4});
    EXPECT_EQ(testsupport::topLock(screen->window.get()), lock);
    // Drawn on the same lock: a wrong try neither closes it nor uses it up.
    testsupport::drawDots(lock, {1, 2, 3});
    // The password page on top shows that the row's action went on once the right pattern was
    // drawn.
    ASSERT_TRUE(testsupport::waitFor([&] {
        return qobject_cast<CPassWordSetController*>(top()) && !screen->window->isInTransition();
    }));
}

} // namespace
