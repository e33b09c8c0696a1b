// The base screens: every way a page closes runs its go-back work once, the
// pan-back threshold, tab swipes and the tab transition direction, alerts,
// the floating top button and the help note.
#include "appearance/CEHorizontalSwipeInteractionController.h"
#include "appearance/CEffectManager.h"
#include "appearance/CEffectManagerNew.h"
#include "appearance/HSCButton.h"
#include "appearance/UAModalPanel.h"
#include "foundation/shell/CAnimationViewController.h"
#include "foundation/shell/CBaseMainController.h"
#include "foundation/shell/CBaseTheMainController.h"
#include "foundation/shell/CBaseViewController.h"
#include "appearance/CSkinManager.h"
#include "foundation/shell/CBaseViewControllerForTableViewSearch.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CNotify.h"
#include "foundation/ui/CNotifyDelegate.h"
#include "foundation/ui/CNotifyForDoSetting.h"
#include "foundation/ui/CNotifyObjInsBase.h"
#include "foundation/engine/CSelfSettingData.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Animation.h"
#include "platform/core/Device.h"
#include "platform/widgets/GestureRecognizer.h"
#include "platform/widgets/NavigationController.h"
#include "platform/core/ColorContrast.h"
#include "platform/widgets/SearchBar.h"
#include "platform/widgets/TabBar.h"
#include "platform/widgets/TabBarController.h"
#include "platform/widgets/Window.h"
#include "tests/support/TransitionScreenTest.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowInput.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>
#include <memory>

namespace {

// A page that counts how often its go-back work ran, in two places: goBack lives and dies with the
// page, while counter points to an int owned by the test, which can still be read after the page
// has been deleted.
class CountingPage : public CBaseViewController {
public:
    // The base version is not called, so closing such a page does nothing here beyond the
    // counting.
    void gotoBackDoSomething() override
    {
        ++goBack;
        if (counter)
            ++*counter;
    }
    int goBack = 0;
    // Not owned. The int must outlive the page, or the pointer must be null by the time the page
    // closes.
    int* counter = nullptr;
};

// The effect settings live in the global CGlobals object, not in the fixture, so a test whose
// outcome depends on them calls useSection before it presents a page.
class BaseScreensTest : public testsupport::TransitionScreenTest {
protected:
    // Effect section 0 (interactive transitions) or 1 (swipes and pan-back).
    void useSection(int section, bool sliderToClose = true)
    {
        CGlobals::getGlobals()->setEffectType(4, section);
        CGlobals::getGlobals()->setIsSliderToClose(sliderToClose, true);
        // Takes no arguments and so can only go by what is stored: both settings have to be
        // written before this call.
        CEffectManagerNew::checkAndCreateEffectManagerNew();
    }
    // Presents without animation. The pointer returned is plain, and a closed page may be deleted,
    // so callers keep it in a QPointer.
    CountingPage* present()
    {
        auto* page = new CountingPage;
        root->presentViewController(page, false);
        return page;
    }
    // Fills the screen below the pages with one colour.
    void paint(const QColor& c)
    {
        QWidget* below = root->view();
        // A child widget does not paint its palette's window colour by itself; without this the
        // colour set below would not show in a grabbed picture.
        below->setAutoFillBackground(true);
        QPalette pal = below->palette();
        pal.setColor(QPalette::Window, c);
        below->setPalette(pal);
    }
    // Waits for the running transition to end, then judges by the root alone: true when it
    // presents nothing. The argument is not read, so a null QPointer to a deleted page is fine. A
    // transition that never ends is recorded as a failure, but the answer is still given.
    bool closed(const QPointer<CountingPage>&)
    {
        EXPECT_TRUE(testsupport::waitFor([&] { return !window->isInTransition(); }));
        return root->presentedViewController() == nullptr;
    }
};

TEST_F(BaseScreensTest, GoBackWorkRunsExactlyOnceOnEveryWayAPageCloses)
{
    // One way to close a page, with the effect settings it needs. The action gets the presenter as
    // well as the page, because some ways start from the presenter and never touch the page.
    struct Way {
        const char* name;
        int section;
        bool slider;
        std::function<void(CountingPage*, platform::ViewController* root)> close;
    };
    const QList<Way> ways = {
        {"button", 0, true, [](CountingPage* p, platform::ViewController*) { p->gotoBack(); }},
        {"button, old effects", 1, true, [](CountingPage* p, platform::ViewController*) { p->gotoBack(); }},
        {"command-escape", 0, true,
         [](CountingPage* p, platform::ViewController*) {
             QTest::keyClick(p->view(), Qt::Key_Escape, Qt::ControlModifier);
         }},
        {"escape", 0, true, [](CountingPage* p, platform::ViewController*) { QTest::keyClick(p->view(), Qt::Key_Escape); }},
        {"swipe", 1, false,
         [](CountingPage* p, platform::ViewController*) {
             // 150 points to the right and only 5 down, so the drag counts as a horizontal swipe.
             // The slider is off for this way, which leaves the swipe to do the closing.
             platform::GestureRecognizer::simulateDrag(p->view(), QPoint(50, 400), QPoint(200, 405));
         }},
        {"pan-back", 1, true,
         [](CountingPage* p, platform::ViewController*) {
             // 200 points is well past the closing distance of three tenths of the width, which is
             // 117 points on a page 390 wide.
             platform::GestureRecognizer::simulateDrag(p->view(), QPoint(20, 400), QPoint(20 + 200, 400));
         }},
        {"interactive pan", 0, true,
         [](CountingPage* p, platform::ViewController*) {
             platform::GestureRecognizer::simulateDrag(p->view(), QPoint(20, 400), QPoint(20 + 250, 400), 30);
         }},
        {"presenter, no animation", 0, true,
         [](CountingPage*, platform::ViewController* r) { r->dismissViewControllerAnimated(false); }},
        {"presenter, with effect", 0, true,
         [](CountingPage* p, platform::ViewController* r) { CEffectManager::dismissViewControllerEffect(p, r); }},
    };
    for (const Way& way : ways) {
        // Set anew for each way and before the page is made, since neighbouring ways need
        // different sections.
        useSection(way.section, way.slider);
        QPointer<CountingPage> page = present();
        // The keyboard ways depend on this: the page has to be the first responder before Escape
        // is sent to it.
        ASSERT_TRUE(page->becomeFirstResponder());
        int count = 0;
        page->counter = &count;
        way.close(page, root);
        ASSERT_TRUE(closed(page)) << way.name;
        // Read from the test's own int because the page may be gone by now. Exactly 1 catches both
        // a way that skips the work and one that runs it twice, for instance from the gesture and
        // again from the dismissal.
        EXPECT_EQ(count, 1) << way.name;
        // Carries out pending deleteLater calls now, while count is still in scope for the page's
        // pointer to it, so that no old page lingers into the next way.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(BaseScreensTest, PanBackClosesOnlyBeyondThreeTenthsOfTheWidth)
{
    useSection(1, true);
    // Has to match the width of the page under test: the threshold cases and the final limit check
    // are both worked out from it.
    const int w = 390;
    struct Case {
        int dx;
        // With a width of 390 the threshold is 117 points: a drag of 117 must leave the page open
        // and one of 118 must close it. The leftward and the short drag stay open, and 300 closes.
        bool closes;
    } cases[] = {{int(0.3 * w), false}, {int(0.3 * w) + 1, true}, {-150, false}, {60, false}, {300, true}};
    for (const Case& c : cases) {
        QPointer<CountingPage> page = present();
        // The pan begins 10 points from the press; the distance counts from there.
        QWidget* v = page->view();
        // Kept in global coordinates because the page moves along with the drag, so a point fixed
        // in the page would not stay put on the screen.
        const QPointF g0 = v->mapToGlobal(QPointF(100, 300));
        auto send = [v](QEvent::Type type, const QPointF& global, Qt::MouseButtons buttons) {
            // Worked out again for every event: the page has shifted since the last one, so the
            // same global point now has another local position.
            const QPointF local = v->mapFromGlobal(global);
            QMouseEvent ev(type, local, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(v, &ev);
        };
        send(QEvent::MouseButtonPress, g0, Qt::LeftButton);
        send(QEvent::MouseMove, g0 + QPointF(10, 0), Qt::LeftButton);
        // For a dx of 117 the moves land 10, 68 and 127 points from the press, which makes the
        // final pan distance 127 - 10 = 117.
        send(QEvent::MouseMove, g0 + QPointF(10 + c.dx / 2, 0), Qt::LeftButton);
        send(QEvent::MouseMove, g0 + QPointF(10 + c.dx, 0), Qt::LeftButton);
        // The buttons held after a release no longer include the one let go, hence NoButton here
        // while the event itself still names the left button.
        send(QEvent::MouseButtonRelease, g0 + QPointF(10 + c.dx, 0), Qt::NoButton);
        ASSERT_TRUE(testsupport::waitFor([&] { return !window->isInTransition(); })) << c.dx;
        EXPECT_EQ(root->presentedViewController() == nullptr, c.closes) << c.dx;
        // A drag that falls short must leave no trace: the page is back at the left edge, its
        // go-back work has not run and it is no longer marked as moving. It is then dismissed from
        // outside, so the next case starts from the bare root.
        if (!c.closes) {
            EXPECT_EQ(page->view()->x(), 0) << c.dx;
            EXPECT_EQ(page->goBack, 0);
            EXPECT_FALSE(page->isMoving);
            root->dismissViewControllerAnimated(false);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // While dragging, the page never goes left of 0 nor beyond the width.
    QPointer<CountingPage> page = present();
    // The drag goes 180 points to the left, and its release is sent by hand further down, so the
    // position is checked while the drag is still going on.
    platform::GestureRecognizer::simulateDrag(page->view(), QPoint(200, 300), QPoint(20, 300), 5, false);
    EXPECT_EQ(page->view()->x(), 0);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(20, 300), page->view()->mapToGlobal(QPointF(20, 300)),
                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page->view(), &up);
    // Asks for far more than the width directly, without a gesture; the page must stop at 390.
    page->moveViewWithX(900, false);
    EXPECT_EQ(page->view()->x(), w);
}

// A drag to close shows the screen below as it is now where the page has
// moved off, also when the screen below changed after the page came over
// it; input through the window.
TEST_F(BaseScreensTest, DragToCloseUncoversTheScreenBelowAsItIsNow)
{
    useSection(1, true);
    paint(QColor(200, 40, 40));
    QPointer<CountingPage> page = present();
    // The page must have fully arrived before the screen below is repainted. Otherwise the new
    // colour could already be in whatever was taken of that screen during the presentation, and
    // the test would prove nothing.
    ASSERT_TRUE(testsupport::waitFor([&] { return page && page->isOnScreen() && !window->isInTransition(); }));
    const QColor now(30, 160, 60);
    paint(now);

    QWindow* handle = window->windowHandle();
    const QPoint start(100, 300);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, start);
    // Moves at 10, 40, 70, 100, 130 and 160 points from the press, with the button held
    // throughout.
    for (int dx = 10; dx <= 160; dx += 30)
        QTest::mouseMove(handle, start + QPoint(dx, 0));
    // Beyond x = 100 the page has cleared the column at x = 40, which is sampled next.
    ASSERT_TRUE(testsupport::waitFor([&] { return page->view()->x() > 100; }));
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(shot.pixelColor(40, 300), now);
    // A second sample near the foot of the window, so that a strip uncovered only part of the way
    // down is noticed.
    EXPECT_EQ(shot.pixelColor(40, window->height() - 20), now);
    // Let go 160 points from the press, past the 117 needed, so the release closes the page.
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, start + QPoint(160, 0));
    EXPECT_TRUE(closed(page));
}

// The picture of the screen below a page is taken again for each page: one
// still held keeps what it showed when the next is taken.
TEST_F(BaseScreensTest, EachPictureOfTheScreenBelowIsItsOwn)
{
    const QColor before(200, 40, 40);
    const QColor after(30, 160, 60);
    // Never presented: only its capture is used, and what it takes is the window with the root in
    // it.
    CAnimationViewController page;
    paint(before);
    // Not const, unlike the second picture, because it is let go later on to free its memory for
    // reuse.
    QImage first = page.capture();
    paint(after);
    const QImage second = page.capture();
    // The picture is in device pixels, so the window's size is scaled by its pixel ratio before
    // the two are compared.
    ASSERT_EQ(first.size(), window->size() * window->devicePixelRatioF());
    // Checked only after the second capture: had both shared one buffer, this would now show the
    // later colour.
    EXPECT_EQ(first.pixelColor(40, 300), before);
    EXPECT_EQ(second.pixelColor(40, 300), after);
    // Let go, its memory may serve the next picture, which shows the window as it is then.
    first = QImage();
    paint(before);
    EXPECT_EQ(page.capture().pixelColor(40, 300), before);
    // The third capture may reuse the first picture's memory but must not touch the second one,
    // which is still held.
    EXPECT_EQ(second.pixelColor(40, 300), after);
}

TEST_F(BaseScreensTest, TwoSwipesCloseOnce)
{
    useSection(1, false);
    QPointer<CountingPage> page = present();
    platform::GestureRecognizer::simulateDrag(page->view(), QPoint(50, 400), QPoint(200, 405));
    // Calls the handler directly while the page is already on its way out, as a late second
    // recognizer would. It also shows that the handler copes with a null recognizer.
    page->handleSwipeFrom(nullptr);
    platform::GestureRecognizer::simulateDrag(page->view(), QPoint(50, 400), QPoint(200, 405));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Reads the count from the page itself, so pending deletions must not be delivered before this
    // check.
    EXPECT_EQ(page->goBack, 1);
}

// A panel laid over a page (the execute panel) closes on the first Escape;
// the page under it stays until the second.
TEST_F(BaseScreensTest, EscapeClosesAPanelOverAPageBeforeThePage)
{
    useSection(0);
    QPointer<CountingPage> page = present();
    ASSERT_TRUE(page->becomeFirstResponder());
    // The panel is a child of the page's view, so the two share one window and the key has to be
    // given to the right one of them.
    QPointer<UAModalPanel> panel = new UAModalPanel(QRect(20, 20, 300, 300), page->view());
    panel->show();
    // Sent to the page and not to the panel: the page has to notice the panel lying over it and
    // let that go first.
    QTest::keyClick(page->view(), Qt::Key_Escape);
    // Closing may hide the panel or delete it outright; either counts as closed.
    EXPECT_TRUE(testsupport::waitFor([&] { return !panel || !panel->isVisible(); }));
    EXPECT_EQ(root->presentedViewController(), page.data());
    EXPECT_EQ(page->goBack, 0);
    QTest::keyClick(page->view(), Qt::Key_Escape);
    ASSERT_TRUE(closed(page));
}

TEST_F(BaseScreensTest, EscapeLeavesAPageThatMayNotBeClosedByGestureAndAFieldTakesIt)
{
    useSection(0);
    QPointer<CountingPage> page = new CountingPage;
    // Set before the page is presented, so it already holds when the page comes up.
    page->m_IsAddGestureForClose = false;
    root->presentViewController(page, false);
    ASSERT_TRUE(page->becomeFirstResponder());
    // Both forms of the key are tried, as each closes an ordinary page; with the flag off neither
    // may.
    QTest::keyClick(page->view(), Qt::Key_Escape, Qt::ControlModifier);
    QTest::keyClick(page->view(), Qt::Key_Escape);
    EXPECT_EQ(root->presentedViewController(), page.data());
    // Escape in a field is the field's.
    page->m_IsAddGestureForClose = true;
    // Closing by gesture is allowed again at this point, so the focused field is the only thing
    // that keeps the page open.
    auto* field = new QLineEdit(page->view());
    field->show();
    field->setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return field->hasFocus(); }));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(root->presentedViewController(), page.data());
    EXPECT_EQ(page->goBack, 0);
    // A read-only field has no use for Escape, so the key passes on to the page and closes it,
    // although the focus has not moved.
    field->setReadOnly(true);
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(closed(page));
    EXPECT_EQ(page->goBack, 1);
}

// Escape takes a pushed page back to the one below it, then the stack's
// first page out of its presentation, each with its go-back work.
TEST_F(BaseScreensTest, EscapePopsAPushedPageThenClosesTheStack)
{
    useSection(0);
    QPointer<CountingPage> first = new CountingPage;
    // The stack holds the first page as its bottom one and is itself what the root presents, so
    // the first page can only leave together with the stack.
    auto* nav = new platform::NavigationController(first);
    root->presentViewController(nav, false);
    QPointer<CountingPage> second = new CountingPage;
    nav->pushViewController(second, false);
    ASSERT_TRUE(second->becomeFirstResponder());
    QTest::keyClick(second->view(), Qt::Key_Escape);
    // Popping may take a moment. One controller left means the second page went and the stack
    // itself stayed.
    ASSERT_TRUE(testsupport::waitFor([&] { return nav->viewControllers().size() == 1; }));
    EXPECT_EQ(root->presentedViewController(), nav);
    // The popped page may be deleted by now, so its count is read only while it still exists.
    EXPECT_EQ(second ? second->goBack : 1, 1);
    ASSERT_TRUE(first->becomeFirstResponder());
    QTest::keyClick(first->view(), Qt::Key_Escape);
    // The bottom page cannot be popped, so Escape there has to dismiss the whole stack from the
    // root.
    ASSERT_TRUE(testsupport::waitFor([&] { return !window->isInTransition() && !root->presentedViewController(); }));
}

// The focused widget goes away and the window is marked inactive (as a web
// view loading a page can leave it): Ctrl+Escape still closes the page.
TEST_F(BaseScreensTest, CommandEscapeClosesAPageWhileTheFocusIsNowhere)
{
    useSection(0);
    QPointer<CountingPage> page = new CountingPage;
    root->presentViewController(page, false);
    auto* child = new QLineEdit(page->view());
    child->show();
    ASSERT_TRUE(page->becomeFirstResponder());
    child->setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return child->hasFocus(); }));
    // Deleting the focused field leaves the application with no focus widget at all; nothing hands
    // the focus back to the page.
    delete child;
    QApplication::setActiveWindow(nullptr);
    // Makes sure the state under test has really been reached; with a focused widget left, the key
    // would take the ordinary way.
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    QTest::keyClick(page->view(), Qt::Key_Escape, Qt::ControlModifier);
    ASSERT_TRUE(closed(page));
    EXPECT_EQ(page->goBack, 1);
}

// The rule is a static function of three numbers, so it needs no window. Going round the end beats
// comparing indexes: from 3 to 0 of 4 counts as forward. With two tabs each move is also a move
// round the end, so 0 to 1 is first to last and gives false.
TEST(TabTransition, DirectionRule)
{
    struct Case {
        int from, to, count;
        bool reverse;
    } cases[] = {
        {0, 1, 4, true}, {1, 3, 4, true}, {3, 0, 4, true},  // forward: to a higher tab, last to first
        {2, 1, 4, false}, {0, 3, 4, false},                 // backward: to a lower tab, first to last
        {0, 1, 2, false}, {1, 0, 2, true},                  // two tabs: first->last, last->first
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBaseTheMainController::reverseForTabMove(c.from, c.to, c.count), c.reverse)
            << c.from << "->" << c.to << " of " << c.count;
}

// A swipe to the right goes to the previous tab and one to the left to the next, wrapping round:
// right from tab 0 of 4 gives 3, left from 3 gives 0. A single tab stays at 0, and a vertical
// swipe leaves the selection as it is.
TEST(TabSwipe, WrapsAtBothEnds)
{
    using S = platform::SwipeGestureRecognizer;
    struct Case {
        int selected, count, direction, expected;
    } cases[] = {
        {0, 4, S::Right, 3}, {3, 4, S::Left, 0}, {1, 4, S::Right, 0}, {1, 4, S::Left, 2},
        {0, 1, S::Left, 0},  {0, 1, S::Right, 0}, {2, 4, S::Up, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBaseMainController::tabForSwipe(c.selected, c.count, c.direction), c.expected);
}

TEST_F(BaseScreensTest, SwipesOnAMainScreenChangeTheTab)
{
    useSection(1, false);
    auto* tabs = new CBaseTheMainController;
    QList<platform::ViewController*> screens;
    for (int i = 0; i < 4; ++i)
        screens << new CBaseMainController;
    tabs->setViewControllers(screens);
    root->presentViewController(tabs, false);
    // Rightwards from the first tab wraps to the last. The next drag therefore has to go to the
    // view of screen 3, the one now shown, and leads back to tab 0.
    platform::GestureRecognizer::simulateDrag(screens[0]->view(), QPoint(50, 400), QPoint(200, 400));
    EXPECT_EQ(tabs->selectedIndex(), 3);
    platform::GestureRecognizer::simulateDrag(screens[3]->view(), QPoint(300, 400), QPoint(150, 400));
    EXPECT_EQ(tabs->selectedIndex(), 0);
}

TEST_F(BaseScreensTest, TabTransitionsKeepTheBarOffWhileTheyRun)
{
    // With animations on, the tab change takes time, which is what lets the second tap fall inside
    // it.
    platform::Animation::setEnabled(true);
    useSection(0);
    auto* tabs = new CBaseTheMainController;
    QList<platform::ViewController*> screens;
    for (int i = 0; i < 4; ++i)
        screens << new CBaseMainController;
    tabs->setViewControllers(screens);
    root->presentViewController(tabs, false);
    // The presentation is animated too; it must be over first, so that only the tab change is
    // running when the taps come.
    ASSERT_TRUE(testsupport::waitFor([&] { return !window->isInTransition(); }));
    tabs->tapTab(2);
    EXPECT_TRUE(tabs->isInTabTransition());
    tabs->tapTab(1); // ignored while the transition runs
    ASSERT_TRUE(testsupport::waitFor([&] { return !tabs->isInTabTransition(); }));
    EXPECT_EQ(tabs->selectedIndex(), 2);
    // The bar has to take input again afterwards, or no further tab could be chosen.
    EXPECT_TRUE(tabs->tabBar()->isUserInteractionEnabled());
}

// ---- alerts -------------------------------------------------------------------

class Recorder : public CNotifyDelegate {
public:
    // Appends instead of overwriting, so a button that reports twice shows up as two entries and
    // fails the comparison.
    void alertAction(platform::AlertController*, qint64 index) override { reported << int(index); }
    QList<int> reported;
};

TEST_F(BaseScreensTest, AlertButtonsReportTheirFixedIndexes)
{
    // Titles are looked up by key, so the expected texts follow whatever language is set.
    auto t = [](const char* key) { return CLanguageManager::getGlobalValueByKey(QLatin1String(key)); };
    struct Form {
        const char* name;
        std::function<platform::AlertController*(CNotifyDelegate*)> show;
        QStringList titles;
        QList<int> reports; // per button: the index it reports, -1 none
    };
    // The reported index belongs to the meaning of a button and not to its place. In the
    // sure-or-cancel form the first button, cancel, reports 1 and the second, sure, reports 0; in
    // most forms with a cancel button, cancel reports nothing.
    const QList<Form> forms = {
        {"ok", [](CNotifyDelegate* d) { return CNotify::notifyWithOk("m", d); }, {t("Ok")}, {-1}},
        {"sure or cancel", [](CNotifyDelegate* d) { return CNotify::notifyWithSureOrCancel("m", d); },
         {t("cancel"), t("sure")}, {1, 0}},
        {"sheet", [](CNotifyDelegate* d) { return CNotify::notifyActionSheet("T", d, nullptr, nullptr, {"a", "b", "c"}); },
         {"a", "b", "c", t("cancel")}, {0, 1, 2, -1}},
        {"update", [](CNotifyDelegate* d) { return CNotify::notifyWithUpdateOrCancel("m", d); },
         {t("cancel"), t("update")}, {-1, 0}},
        {"score", [](CNotifyDelegate* d) { return CNotify::notifyWithScoreOrCancel("m", d); },
         {t("cancel"), t("makeScore")}, {-1, 0}},
        {"setting", [](CNotifyDelegate* d) { return CNotify::notifyWithSettingOrOk("m", d); }, {t("Ok"), t("setup")},
         {-1, 0}},
        {"see", [](CNotifyDelegate* d) { return CNotify::notifyWithSeeOrCancel("m", d); }, {t("cancel"), t("see")},
         {-1, 0}},
        {"text", [](CNotifyDelegate* d) { return CNotify::notifyWithSureOrCancelWithText("T", "p", d); },
         {t("cancel"), t("sure")}, {-1, 0}},
        {"password", [](CNotifyDelegate* d) { return CNotify::notifyWithSureOrCancelWithPassWord("T", d); },
         {t("cancel"), t("sure")}, {-1, 0}},
        {"number", [](CNotifyDelegate* d) { return CNotify::notifyWithSureOrCancelWithTextForNum("T", d); },
         {t("cancel"), t("sure")}, {-1, 0}},
        {"save, don't save or cancel", [](CNotifyDelegate* d) { return CNotify::notifyWithSaveDontSaveOrCancel("m", d); },
         {t("save"), t("dontSave"), t("cancel")}, {0, 1, 2}},
    };
    for (const Form& f : forms) {
        // Pressing a button ends the alert, so each button gets an alert and a recorder of its
        // own.
        for (int button = 0; button < f.titles.size(); ++button) {
            Recorder rec;
            platform::AlertController* alert = f.show(&rec);
            ASSERT_NE(alert, nullptr);
            ASSERT_EQ(platform::AlertController::topAlert(), alert) << f.name;
            EXPECT_EQ(alert->actionTitles(), f.titles) << f.name;
            alert->pressAction(button);
            // Compares the whole list: for -1 it must be empty, otherwise it holds exactly the one
            // index.
            EXPECT_EQ(rec.reported, f.reports[button] < 0 ? QList<int>{} : QList<int>{f.reports[button]})
                << f.name << " button " << button;
            EXPECT_EQ(platform::AlertController::topAlert(), nullptr);
            // Deletes the alert while the recorder it reports to still exists, since both belong
            // to this round.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // On the question about changes, Return saves when the user asked for
    // it (a tap), and cancels when it came on its own; Escape cancels.
    auto* ask = new QPushButton(QStringLiteral("Close"), root->view());
    ask->setGeometry(20, 100, 200, 40);
    ask->show();
    struct Case {
        bool asked;
        Qt::Key key;
        int report;
    };
    // The form reports 0 for save and 2 for cancel, so only Return on an alert the user asked for
    // gives 0.
    for (const Case& c : {Case{true, Qt::Key_Return, 0}, Case{false, Qt::Key_Return, 2}, Case{true, Qt::Key_Escape, 2},
                          Case{false, Qt::Key_Escape, 2}}) {
        Recorder rec;
        platform::AlertController* alert = nullptr;
        if (c.asked) {
            // The lambda refers to locals of this round, so the connection is undone right after
            // the tap; left in place, the next tap would run it with dead references.
            const QMetaObject::Connection tapped = QObject::connect(
                ask, &QPushButton::clicked, [&] { alert = CNotify::notifyWithSaveDontSaveOrCancel("m", &rec); });
            // Raises the alert from inside the handling of a real tap, which is what marks it as
            // asked for. In the other branch it is raised from plain code.
            testsupport::tapAt(ask);
            QObject::disconnect(tapped);
        } else {
            alert = CNotify::notifyWithSaveDontSaveOrCancel("m", &rec);
        }
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->isShownUnasked(), !c.asked);
        QTest::keyClick(alert->view(), c.key);
        EXPECT_EQ(rec.reported, QList<int>{c.report}) << c.key << (c.asked ? " asked" : " unasked");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    delete ask;
    // Escape answers as the cancel button, also where the card's field has
    // the keys; keys go in through the window.
    const struct {
        const char* name;
        std::function<platform::AlertController*(CNotifyDelegate*)> show;
        // The full list expected after Escape. Only the first form reports its cancel button, as
        // 1; the other two must close in silence.
        QList<int> reported;
    } escapes[] = {
        {"sure or cancel", [](CNotifyDelegate* d) { return CNotify::notifyWithSureOrCancel("m", d); }, {1}},
        {"see", [](CNotifyDelegate* d) { return CNotify::notifyWithSeeOrCancel("m", d); }, {}},
        {"text", [](CNotifyDelegate* d) { return CNotify::notifyWithSureOrCancelWithText("T", "p", d); }, {}},
    };
    for (const auto& e : escapes) {
        Recorder rec;
        platform::AlertController* alert = e.show(&rec);
        ASSERT_TRUE(testsupport::waitFor([&] { return alert->isOnScreen(); })) << e.name;
        // The alert's own top-level window, which hides the fixture's member of the same name
        // inside this loop.
        QWidget* window = alert->view()->window();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        // Only the text form has a field. With the focus in it, Escape reaches the field first and
        // must still cancel the alert.
        if (!alert->textFields().isEmpty()) {
            alert->textFields().first()->setFocus();
            ASSERT_TRUE(testsupport::waitFor([&] { return alert->textFields().first()->hasFocus(); })) << e.name;
        }
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        EXPECT_TRUE(testsupport::waitFor([] { return !platform::AlertController::topAlert(); })) << e.name;
        EXPECT_EQ(rec.reported, e.reported) << e.name;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The typed text is read from the alert's first field.
    class Reader : public CNotifyDelegate {
    public:
        // Takes the text during the callback, while the alert and its field still exist. It relies
        // on the alert having at least one field.
        void alertAction(platform::AlertController* a, qint64) override { text = a->textFields().first()->text(); }
        QString text;
    } reader;
    platform::AlertController* alert = CNotify::notifyWithSureOrCancelWithText("T", &reader);
    alert->textFields().first()->setText(QStringLiteral("typed"));
    // Button 1 is sure in this form; cancel, button 0, reports nothing and would leave the text
    // unread.
    alert->pressAction(1);
    EXPECT_EQ(reader.text, QStringLiteral("typed"));
}

TEST_F(BaseScreensTest, KeptAlertsAreClearedAndDelegateObjectsLiveWithTheirAlert)
{
    Recorder rec;
    CNotify::notifyWithSureOrCancel("first", &rec);
    // Takes the first alert's place as the kept one. The first stays on screen, but nothing refers
    // to it any more, so clearing will not reach it.
    QPointer<platform::AlertController> second = CNotify::notifyWithSureOrCancel("second", &rec);
    EXPECT_EQ(CNotify::getNotify()->m_SureOrCancelView(), second.data());
    CNotify::clearNotify();
    // Cleared may mean deleted already or only taken off the screen.
    EXPECT_TRUE(second.isNull() || !second->presentingViewController());
    EXPECT_EQ(platform::AlertController::visibleAlerts().size(), 1); // the first was not kept
    // Answers the first alert, so that the part below starts with none left over.
    platform::AlertController::topAlert()->pressAction(0);

    struct Obj : CNotifyObjInsBase {
        void alertAction(platform::AlertController*, qint64 i) override { ++calls; }
        int calls = 0;
    };
    auto first = std::make_shared<Obj>();
    // Watches whether the object is alive without keeping it alive.
    std::weak_ptr<Obj> weak = first;
    CNotifyObjInsBase::setNotifyObjInsBase(first);
    platform::AlertController* alert = CNotify::notifyWithScoreOrCancel("m", first.get());
    // The test gives up its own share. The static holder gives up its share on the next line,
    // which leaves the alert as the only owner.
    first.reset();
    CNotifyObjInsBase::setNotifyObjInsBase(std::make_shared<Obj>()); // releases the held one
    ASSERT_FALSE(weak.expired()); // the alert keeps it
    // The weak pointer is locked only for the length of this expression, so the test does not
    // become an owner again.
    const int before = weak.lock()->calls;
    // Button 1 of the score form is the one that reports; button 0 would leave the count
    // unchanged.
    alert->pressAction(1);
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(weak.lock()->calls, before + 1);
}

// A notice or question the app raises while another alert is going away
// (just answered, its card still fading) comes over the screen below it,
// and does not go with it.
TEST_F(BaseScreensTest, AnAlertRaisedWhileAnotherGoesComesOverTheScreenBelow)
{
    platform::Animation::setEnabled(true);
    // A null shared pointer with a deleter still runs that deleter at the end of its scope, so
    // animations are switched off again even when an assertion leaves the test early.
    const std::shared_ptr<void> animationsOff(nullptr, [](void*) { platform::Animation::setEnabled(false); });
    QPointer<platform::AlertController> first = CNotify::notifyWithOk("first", nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return first && first->isOnScreen() && !window->isInTransition(); }));
    first->pressAction(0);
    // Proves that the first alert is still fading when the second is raised; without this overlap
    // the test would pass trivially.
    ASSERT_TRUE(window->isInTransition());
    QPointer<platform::AlertController> second = CNotify::notifyWithScoreOrCancel("second", nullptr);
    EXPECT_TRUE(testsupport::waitFor([&] { return !first && second && second->isOnScreen() && !window->isInTransition(); }));
    EXPECT_EQ(platform::AlertController::topAlert(), second.data());
    // The second alert must hang directly on the root. Presented on the first one, it would have
    // gone away together with it.
    EXPECT_EQ(platform::ViewController::presentationChain(window),
              (QList<platform::ViewController*>{root, second.data()}));
    if (second)
        second->pressAction(0);
}

TEST_F(BaseScreensTest, PadSheetPointsAtTheTappedView)
{
    const auto idiom = platform::Device::idiom();
    // A setting shared by the whole process, so the old value is kept and put back at the end of
    // the test.
    platform::Device::setIdiom(platform::Device::Idiom::Pad);
    QWidget* button = new QWidget(root->view());
    button->setGeometry(30, 40, 80, 30);
    button->show();
    Recorder rec;
    struct Case {
        QWidget* view;
        QWidget* clicked;
        QWidget* anchor;
    };
    // A clicked view, when given, is preferred as the anchor over the view passed in; without one
    // that view serves itself. Both cases must end at the same button.
    for (const Case& c : {Case{root->view(), button, button}, Case{button, nullptr, button}}) {
        platform::AlertController* sheet = CNotify::notifyActionSheet("T", &rec, c.view, c.clicked, {"a"});
        EXPECT_EQ(sheet->sourceView(), c.anchor);
        // The sheet stands just below its anchor, not at the foot of the screen.
        QCoreApplication::processEvents();
        // The card has no name of its own to search for, so it is reached as the parent of the
        // first action button.
        auto* first = sheet->view()->findChild<QWidget*>(QStringLiteral("AlertButton0"));
        ASSERT_NE(first, nullptr);
        const QRect card(first->parentWidget()->mapToGlobal(QPoint(0, 0)), first->parentWidget()->size());
        const int anchorBottom = button->mapToGlobal(QPoint(0, button->height())).y();
        EXPECT_GE(card.top(), anchorBottom);
        // The gap between the anchor and the card may be up to 16 points.
        EXPECT_LE(card.top(), anchorBottom + 16);
        // The sheet has one action plus cancel, so button 1 is cancel, which closes it without a
        // report.
        sheet->pressAction(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    platform::Device::setIdiom(idiom);
}

TEST_F(BaseScreensTest, SettingsButtonOfADeviceNoticeExplainsWhereAccessIsManaged)
{
    CNotifyForDoSetting::doNotifyForSetting(QStringLiteral("%@ cannot use the camera."));
    platform::AlertController* alert = platform::AlertController::topAlert();
    ASSERT_NE(alert, nullptr);
    // The placeholder %@ in the text handed over is replaced by the app's name.
    EXPECT_EQ(alert->message(), CSelfSettingData().getName() + QStringLiteral(" cannot use the camera."));
    // The button is found by its title, so the test does not depend on the order of the buttons.
    alert->pressAction(alert->indexOfAction(CLanguageManager::getGlobalValueByKey(QStringLiteral("setup"))));
    platform::AlertController* hint = platform::AlertController::topAlert();
    ASSERT_NE(hint, nullptr);
    EXPECT_NE(hint, alert);
    EXPECT_EQ(hint->message(), CLanguageManager::getGlobalValueByKey(QStringLiteral("systemSettingsHint")));
    EXPECT_FALSE(hint->message().isEmpty());
    hint->pressAction(0);
    EXPECT_EQ(platform::AlertController::topAlert(), nullptr);

    // Its plain OK button adds nothing.
    CNotifyForDoSetting::doNotifyForSetting(QStringLiteral("%@"));
    alert = platform::AlertController::topAlert();
    ASSERT_NE(alert, nullptr);
    alert->pressAction(alert->indexOfAction(CLanguageManager::getGlobalValueByKey(QStringLiteral("Ok"))));
    EXPECT_EQ(platform::AlertController::topAlert(), nullptr);
}

} // namespace

namespace {

TEST_F(BaseScreensTest, SearchDimsTheTableWhileTheTextIsEmpty)
{
    auto* page = new CBaseViewControllerForTableViewSearch;
    root->presentViewController(page, false);
    platform::SearchBar* bar = page->m_SearchBar();
    EXPECT_EQ(bar->placeholder(), CLanguageManager::getGlobalValueByKey(QStringLiteral("search")));
    bar->textField()->setFocus();
    // Called by hand, so that entering search does not depend on a focus event having been
    // delivered.
    page->searchBarTextDidBeginEditing();
    EXPECT_TRUE(page->isInSearch());
    ASSERT_NE(page->m_NoSearchView(), nullptr);
    EXPECT_TRUE(page->m_NoSearchView()->isVisible());
    // The dimming view starts right below the search bar, so the bar stays reachable while the
    // table is covered.
    EXPECT_EQ(page->m_NoSearchView()->geometry().top(),
              page->m_ContentViewForAllInterface()->y() + platform::SearchBar::kHeight);
    // One typed character uncovers the table, as there are results to show; emptying the text
    // covers it again without leaving search.
    QTest::keyClick(bar->textField(), Qt::Key_A);
    EXPECT_FALSE(page->m_NoSearchView()->isVisible());
    bar->setText(QString());
    EXPECT_TRUE(page->m_NoSearchView()->isVisible());
    // A click on the dimmed area ends the search altogether: the cover goes and so does the cancel
    // button.
    QTest::mouseClick(page->m_NoSearchView(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(page->isInSearch());
    EXPECT_FALSE(page->m_NoSearchView()->isVisible());
    EXPECT_FALSE(bar->showsCancelButton());
}

// On a dark theme the search hint and text must not stay dark grey.
TEST_F(BaseScreensTest, SearchTextAndHintReadOnADarkBackground)
{
    // The skin is shared by all tests. The destructor puts it back even when an assertion returns
    // early, which a call at the end of the test would not do.
    struct SkinReset {
        ~SkinReset() { CSkinManager::resetForTesting(); }
    } reset;
    CSkinManager* skin = CSkinManager::getSkinManager();
    // Both colours are set before the page is built, so it takes them up while it is created.
    skin->changeBackColor(QColor(0x12, 0x12, 0x12), false);
    skin->changeTextColor(QColor(0xc8, 0xc8, 0xd8), false);
    auto* page = new CBaseViewControllerForTableViewSearch;
    root->presentViewController(page, false);
    QLineEdit* field = page->m_SearchBar()->textField();
    ASSERT_FALSE(field->placeholderText().isEmpty());
    // The background is read from the drawn picture and not from a palette, because the field may
    // be painted by something beneath it. Text covers few pixels, so the commonest colour in the
    // field's area is the background.
    const QColor back = testsupport::commonestColour(window->grab().toImage(),
                                                     QRect(field->mapTo(window, QPoint()), field->size()));
    for (QPalette::ColorRole role : {QPalette::PlaceholderText, QPalette::Text}) {
        const QColor colour = field->palette().color(role);
        EXPECT_GE(platform::ColorContrast::ratio(colour, back), platform::ColorContrast::kText)
            << role << ": " << colour.name(QColor::HexArgb).toStdString() << " on " << back.name().toStdString();
    }
}

// A page whose help note is a plain view, counting how often it is built.
class NotePage : public CBaseViewController {
public:
    // The base call comes first because it removes the old note and forgets it; made last, it
    // would take away the note just built.
    void createCHelpNoteOneRect() override
    {
        CBaseViewController::createCHelpNoteOneRect();
        auto* note = new QWidget(view());
        note->show();
        setM_CHelpNoteOneRect(note);
        notes << note;
    }
    // The size tells how many notes were built, and an entry turning null tells that this note was
    // deleted.
    QList<QPointer<QWidget>> notes;
};

TEST_F(BaseScreensTest, TheTopButtonFollowsThePagesThatAllowItAndItsDragLeavesThePageOpen)
{
    useSection(1, false);
    QPointer<CountingPage> page = present();
    // There is one button for the whole app; it is moved from page to page by changing its parent.
    HSCButton* b = HSCButton::getHscButtonOnly();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->parentWidget(), page->view());
    EXPECT_EQ(b->viewController(), page.data());
    EXPECT_TRUE(b->isVisible());

    // Dragged sideways over a page that closes by swiping: the page stays.
    b->move(0, 150);
    // 200 points sideways from x = 0 leaves the button at 200. The same drag on the page itself
    // would be a swipe that closes it.
    platform::GestureRecognizer::simulateDrag(b, QPoint(30, 30), QPoint(230, 35));
    EXPECT_EQ(b->x(), 200);
    // The new place is also stored in the globals, apart from the widget's own position.
    EXPECT_EQ(CGlobals::getGlobals()->getPointX(), 200);
    EXPECT_EQ(root->presentedViewController(), page.data());
    EXPECT_EQ(page->goBack, 0);

    // A page that does not allow the button leaves it where it is.
    auto* bare = new CountingPage;
    // Set before the page is presented, since the button would otherwise move over to it as it
    // appears.
    bare->m_IsShowButton = false;
    page->presentViewController(bare, false);
    EXPECT_EQ(b->parentWidget(), page->view());
    bare->dismissViewControllerAnimated(false);
    EXPECT_TRUE(testsupport::waitFor([&] { return !window->isInTransition(); }));

    // Switched off, the button leaves the screen.
    CGlobals::getGlobals()->setIsNeedTopButton(false);
    // The setting is only stored; the page has to be asked again before the button goes or comes
    // back.
    page->showOrHideTopButton();
    EXPECT_EQ(b->parentWidget(), nullptr);
    CGlobals::getGlobals()->setIsNeedTopButton(true);
    page->showOrHideTopButton();
    EXPECT_EQ(b->parentWidget(), page->view());

    // After the drag the page's own swipe closes it again.
    platform::GestureRecognizer::simulateDrag(page->view(), QPoint(50, 400), QPoint(200, 405));
    EXPECT_TRUE(closed(page));
}

TEST_F(BaseScreensTest, TurningTheWindowExchangesTheTopButtonsPlaceBeyondTheNewEdge)
{
    QPointer<CountingPage> page = present();
    HSCButton* b = HSCButton::getHscButtonOnly();
    ASSERT_NE(b, nullptr);
    const QSize upright = window->size();
    // Makes sure that a button at x = 300 lies inside the upright window to begin with.
    ASSERT_GE(upright.width(), 360);
    b->move(300, 500);
    // Width and height change places, and so must the button's coordinates: (300, 500) becomes
    // (500, 300). Left alone, y = 500 would lie below the edge of the turned window.
    window->resize(upright.height(), upright.width());
    EXPECT_TRUE(testsupport::waitFor([&] { return page->view()->size() == upright.transposed(); }));
    // The button may be moved by work posted during the resize, so that is let through before its
    // place is read.
    EXPECT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(b->pos(), QPoint(500, 300));
}

TEST_F(BaseScreensTest, TheHelpNoteComesAfterTheFirstAppearanceAndIsRebuiltOnResize)
{
    auto* page = new NotePage;
    page->m_IsShowHelpNote = true;
    root->presentViewController(page, false);
    ASSERT_TRUE(testsupport::waitFor([&] { return page->notes.size() == 1; }));
    // The flag is used up by showing the note, so a later appearance does not bring it back by
    // this route.
    EXPECT_FALSE(page->m_IsShowHelpNote);
    EXPECT_EQ(page->m_CHelpNoteOneRect(), page->notes[0].data());

    // A smaller window, still upright: the old note goes, a new one comes.
    window->resize(window->size() - QSize(40, 60));
    // At least two, because one change of size may rebuild the note more than once; the checks
    // below therefore look at the last one.
    ASSERT_TRUE(testsupport::waitFor([&] { return page->notes.size() >= 2; }));
    EXPECT_TRUE(testsupport::waitFor([&] { return page->notes[0].isNull(); }));
    EXPECT_EQ(page->m_CHelpNoteOneRect(), page->notes.last().data());
    EXPECT_TRUE(page->notes.last()->isVisible());

    // The base handling alone removes the note and forgets it.
    QPointer<QWidget> last = page->notes.last();
    // The qualified call bypasses the override in NotePage, so nothing is built after the removal.
    page->CBaseViewController::createCHelpNoteOneRect();
    EXPECT_EQ(page->m_CHelpNoteOneRect(), nullptr);
    EXPECT_FALSE(last && last->isVisible());
    // Without a note nothing is rebuilt.
    const qsizetype built = page->notes.size();
    // With no note present, a change of size has nothing to replace, so a note the user has
    // dismissed does not come back.
    page->doChangeCHelpNoteOnerect();
    EXPECT_EQ(page->notes.size(), built);
}

} // namespace
