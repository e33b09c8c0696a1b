// Transitions: the effect object per type, the pan's progress rules, tab
// swipes, toasts and the progress HUD.
#include "appearance/CEHorizontalSwipeInteractionController.h"
#include "appearance/CEReversibleAnimationController.h"
#include "appearance/CEffectManagerNew.h"
#include "appearance/CMBProgressHUD.h"
#include "appearance/CNotifyController.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "platform/widgets/Animation.h"
#include "platform/core/Device.h"
#include "platform/widgets/GestureRecognizer.h"
#include "platform/widgets/Label.h"
#include "platform/core/PlatformPaths.h"
#include "platform/core/MainThread.h"
#include "platform/widgets/TabBarController.h"
#include "platform/widgets/Transition.h"
#include "platform/widgets/Window.h"
#include "tests/support/TransitionScreenTest.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>

using State = platform::GestureRecognizer::State;

namespace {

// Drives screen transitions, pans, notices and the progress HUD in a live window and checks what
// ends up showing. The transition tests let CEffectManagerNew build its manager from the chosen
// effect type, then feed pan states straight to its swipe controller, while Page hands the
// manager's effect and interaction objects to the dismissal. Transitions end through the event
// loop, so the tests wait until the window reports none before they judge the result. The manager,
// the skin and the notices are reached through statics, so tests that show a lasting notice hide
// it again.
class EffectTest : public testsupport::TransitionScreenTest {
protected:
    void configureSettings() override { CGlobals::getGlobals()->setEffectType(4, 0); }
};

TEST_F(EffectTest, OneAnimationObjectPerChosenType)
{
    CGlobals::getGlobals()->setEffectType(3, 1);
    CEffectManagerNew::checkAndCreateEffectManagerNew();
    EXPECT_EQ(CEffectManagerNew::getEffectManagerNew(), nullptr); // section 1 makes nothing

    CGlobals::getGlobals()->setEffectType(7, 0);
    CEffectManagerNew::checkAndCreateEffectManagerNew();
    CEffectManagerNew* m = CEffectManagerNew::getEffectManagerNew();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->reversibleAnimationController(), nullptr); // 7 is only recorded
    EXPECT_EQ(m->copyEffectType(), 7);

    // From here the type is requested on the manager directly, without going through the settings
    // again.
    m->createAnimationController(3);
    CEReversibleAnimationController* flip = m->reversibleAnimationController();
    ASSERT_NE(flip, nullptr);
    EXPECT_EQ(flip->effectType(), 3);
    m->createAnimationController(3);
    // Asking for the type already in place must keep the same object, which is why pointers are
    // compared and not just types.
    EXPECT_EQ(m->reversibleAnimationController(), flip);
    m->createAnimationController(7);
    // Type 7 makes no object of its own and leaves the former one in place.
    EXPECT_EQ(m->reversibleAnimationController(), flip);
    m->createAnimationController(3);
    // The object is read from the manager again instead of through flip, since nothing here
    // promises that this request after type 7 keeps the old one.
    ASSERT_NE(m->reversibleAnimationController(), nullptr);
    EXPECT_EQ(m->reversibleAnimationController()->effectType(), 3);
    for (int type = 0; type < 6; ++type) {
        m->createAnimationController(type);
        EXPECT_EQ(m->reversibleAnimationController()->effectType(), type);
        EXPECT_DOUBLE_EQ(m->reversibleAnimationController()->duration(), 0.25);
    }
}

// A presented screen that the swipe controller dismisses, with a real effect.
class Page : public platform::ViewController, public platform::TransitioningDelegate {
public:
    // The effect object belongs to the manager and is used again for later dismissals, so its
    // flags are set each time it is asked for. It needs a manager that has such an object: section
    // 1 gives no manager, and type 7 alone gives no object.
    platform::AnimatedTransitioning* animationControllerForDismissedController(platform::ViewController*) override
    {
        auto* a = CEffectManagerNew::getEffectManagerNew()->reversibleAnimationController();
        a->setReverse(true);
        a->setPresentOrDismiss(true);
        a->setAnimationType(2);
        return a;
    }
    platform::InteractiveTransitioning* interactionControllerForDismissal(platform::AnimatedTransitioning*) override
    {
        auto* i = CEffectManagerNew::getEffectManagerNew()->baseInteractionController();
        // With null the dismissal runs by itself; the swipe controller is handed over only while a
        // pan is under way, so that the finger drives it.
        return i->interactionInProgress() ? i : nullptr;
    }
};

TEST_F(EffectTest, APanCompletesBeyondHalfOfThreeQuartersOfTheWidth)
{
    CEffectManagerNew::checkAndCreateEffectManagerNew();
    CEHorizontalSwipeInteractionController* swipe = CEffectManagerNew::getEffectManagerNew()->swipeController();
    // Three quarters of 390 is 292.5, and the half is cut off.
    EXPECT_EQ(CEHorizontalSwipeInteractionController::progressDivisor(), 292);
    struct Case {
        int distance;
        // The limit itself does not close: 146 / 292 is exactly 0.5, while 147 / 292 is about
        // 0.503. The pan to the left, -200, counts by its size, about 0.68, and 40 reaches only
        // about 0.14.
        bool closes;
    } cases[] = {{146, false}, {147, true}, {-200, true}, {40, false}};
    for (const Case& c : cases) {
        // The QPointer turns null if the page is deleted after its dismissal, so the loop holds no
        // dangling pointer.
        QPointer<Page> page = new Page;
        page->setTransitioningDelegate(page);
        root->presentViewController(page, false);
        // The value 1 makes the pan dismiss the page; the tab test passes 2 to change tabs. One
        // swipe controller serves all the cases, so each new page has to be wired, which moves the
        // gesture to its view.
        swipe->wireToViewController(page, 1, true);
        ASSERT_EQ(swipe->gesture()->view(), page->view());
        // The first movement has the same sign as the whole pan, because it settles the direction.
        swipe->handleTranslation(int(State::Began), c.distance > 0 ? 10 : -10);
        EXPECT_TRUE(swipe->interactionInProgress());
        // Progress grows by at most 0.09 a step and is never handed over as 1.
        qreal last = 0;
        // Twenty steps keep even the longest pan, 200 pixels, at about 0.034 a step. That is below
        // the 0.09 limit, so the last step arrives at the pan's full fraction.
        for (int i = 1; i <= 20; ++i) {
            swipe->handleTranslation(int(State::Changed), c.distance * i / 20.0);
            EXPECT_LE(swipe->lastFraction() - last, 0.09 + 1e-9);
            last = swipe->lastFraction();
        }
        // The decision is read before Ended, which acts on it and finishes the interaction.
        EXPECT_EQ(swipe->shouldCompleteTransition(), c.closes) << c.distance;
        swipe->handleTranslation(int(State::Ended), c.distance);
        EXPECT_FALSE(swipe->interactionInProgress());
        // The interaction is over as soon as the pan ends, but the screens still move to their
        // final place, so the presented controller is checked after the wait.
        ASSERT_TRUE(testsupport::waitFor([&] { return !window->isInTransition(); }));
        EXPECT_EQ(root->presentedViewController() == nullptr, c.closes) << c.distance;
        if (!c.closes) {
            // A pan given up must leave the page filling the window. The page is then dismissed
            // without animation, so that the next case presents from a bare root.
            EXPECT_EQ(page->view()->geometry(), window->rect());
            root->dismissViewControllerAnimated(false);
        }
    }
}

TEST_F(EffectTest, TabSwipesWrapAtBothEnds)
{
    CEffectManagerNew::checkAndCreateEffectManagerNew();
    CEHorizontalSwipeInteractionController* swipe = CEffectManagerNew::getEffectManagerNew()->swipeController();
    auto* tabs = new platform::TabBarController;
    QList<platform::ViewController*> screens;
    for (int i = 0; i < 4; ++i)
        screens << new platform::ViewController;
    tabs->setViewControllers(screens);
    root->presentViewController(tabs, false);
    swipe->wireToViewController(screens[0], 2, true);
    swipe->handleTranslation(int(State::Began), -20); // right to left: the next tab
    // The tab changes at Began, before any further movement. Ended then closes this pan so that
    // the next Began starts a new one.
    EXPECT_EQ(tabs->selectedIndex(), 1);
    swipe->handleTranslation(int(State::Ended), -20);
    // Back to the first of the four tabs, from where a swipe to the right has to wrap from index 0
    // to 3.
    tabs->setSelectedIndex(0);
    swipe->handleTranslation(int(State::Began), 20); // left to right on the first: the last
    EXPECT_EQ(tabs->selectedIndex(), 3);
    swipe->handleTranslation(int(State::Ended), 20);
}

TEST_F(EffectTest, APadPanWithoutSidewaysMovementStartsAtTheFirstOne)
{
    platform::Device::setIdiom(platform::Device::Idiom::Pad);
    CEffectManagerNew::checkAndCreateEffectManagerNew();
    CEHorizontalSwipeInteractionController* swipe = CEffectManagerNew::getEffectManagerNew()->swipeController();
    auto* page = new Page;
    page->setTransitioningDelegate(page);
    root->presentViewController(page, false);
    swipe->wireToViewController(page, 1, false);
    // A zero translation gives no direction, so nothing may start yet; the first Changed that has
    // a sign starts the interaction in place of Began.
    swipe->handleTranslation(int(State::Began), 0);
    EXPECT_FALSE(swipe->interactionInProgress());
    swipe->handleTranslation(int(State::Changed), 12);
    EXPECT_TRUE(swipe->interactionInProgress());
    swipe->handleTranslation(int(State::Ended), 12);
    ASSERT_TRUE(testsupport::waitFor([&] { return !window->isInTransition(); }));
    // Twelve pixels are too short a pan to close the page, so it is still the presented one.
    EXPECT_EQ(root->presentedViewController(), page);
}

TEST_F(EffectTest, EverySixEffectRunsAndEndsAnimated)
{
    // With animations on, the dismissal is still running when its call returns, so the test can
    // see the transition both under way and ended.
    platform::Animation::setEnabled(true);
    CEffectManagerNew::checkAndCreateEffectManagerNew();
    CEffectManagerNew* m = CEffectManagerNew::getEffectManagerNew();
    for (int type = 0; type < 6; ++type) {
        // The type is set before the dismissal because Page fetches the manager's effect object at
        // that moment.
        m->createAnimationController(type);
        auto* page = new Page;
        page->setTransitioningDelegate(page);
        // Presented without animation, so that the dismissal is the one transition the wait below
        // sees.
        root->presentViewController(page, false);
        page->dismissViewControllerAnimated(true);
        EXPECT_TRUE(window->isInTransition());
        ASSERT_TRUE(testsupport::waitFor([&] { return !window->isInTransition(); })) << type;
        EXPECT_EQ(root->presentedViewController(), nullptr) << type;
    }
}

// The turn draws the old screen in its first half and the new one in its
// second (the new one's picture is taken after the first frame); a pan given
// up puts the old screen back, uncovered.
TEST_F(EffectTest, TheTurnDrawsBothScreensAndACancelRestoresTheOldOne)
{
    platform::Animation::setEnabled(true);
    CEffectManagerNew::checkAndCreateEffectManagerNew();
    CEffectManagerNew* m = CEffectManagerNew::getEffectManagerNew();
    m->createAnimationController(4);
    // The palette colour shows only with the background fill turned on, as a plain child widget
    // does not paint its own background by default.
    auto paint = [](QWidget* view, QColor color) {
        QPalette pal = view->palette();
        pal.setColor(QPalette::Window, color);
        view->setPalette(pal);
        view->setAutoFillBackground(true);
    };
    paint(root->view(), Qt::red);
    QPointer<Page> page = new Page;
    page->setTransitioningDelegate(page);
    paint(page->view(), Qt::blue);
    root->presentViewController(page, false);
    ASSERT_TRUE(testsupport::waitFor([&] { return !window->isInTransition(); }));
    // Which screen the middle of the window shows: 'b' the page, 'r' the root.
    auto middle = [&] {
        const QColor c = window->grab().toImage().pixelColor(window->rect().center());
        // The limits are loose because the effect may shade the screens as they turn. A mixture
        // gives '?', which matches neither expected answer.
        return c.blue() > 100 && c.red() < 60 ? 'b' : c.red() > 100 && c.blue() < 60 ? 'r' : '?';
    };
    CEHorizontalSwipeInteractionController* swipe = m->swipeController();
    swipe->wireToViewController(page, 1, true);
    swipe->handleTranslation(int(State::Began), 10);
    ASSERT_TRUE(window->isInTransition());
    // One call moves the progress by 0.09 at most, so the same translation is repeated until the
    // fraction arrives: from 0.25 to 0.75 takes six steps. The limit of 20 ends the loop if it
    // never gets there.
    auto panTo = [&](qreal fraction) {
        for (int i = 0; i < 20 && std::abs(swipe->lastFraction() - fraction) > 1e-6; ++i)
            swipe->handleTranslation(int(State::Changed), fraction * CEHorizontalSwipeInteractionController::progressDivisor());
    };
    panTo(0.25);
    EXPECT_EQ(middle(), 'b');
    panTo(0.75);
    EXPECT_EQ(middle(), 'r');
    // At 0.75 a release would complete the dismissal, so the pan goes back below half before it
    // ends; the last progress decides, not the furthest.
    panTo(0.1);
    swipe->handleTranslation(int(State::Ended), 0.1 * CEHorizontalSwipeInteractionController::progressDivisor());
    ASSERT_TRUE(testsupport::waitFor([&] { return !window->isInTransition(); }));
    ASSERT_TRUE(page);
    EXPECT_EQ(root->presentedViewController(), page.data());
    EXPECT_EQ(page->view()->geometry(), window->rect());
    // A blue middle shows that neither the root nor a leftover picture from the turn covers the
    // page.
    EXPECT_EQ(middle(), 'b');
}

TEST_F(EffectTest, ToastRestartsItsTimeOnEachNotice)
{
    platform::Animation::setEnabled(true);
    CNotifyController::notify(QStringLiteral("one"));
    CNotifyController* toast = CNotifyController::getNotifyController();
    ASSERT_TRUE(toast->isShowing());
    // The notice hides 3 s after the last notice: a second notice drops the
    // first one's hide and waits the whole time again.
    const QList<QTimer*> first = platform::MainThread::pendingDelayed(toast, QStringLiteral("endTimer"));
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0]->interval(), CNotifyController::kShowMs);
    // The second notice may delete the first timer, so it is held by a QPointer; the check further
    // down accepts either a deleted timer or a stopped one.
    const QPointer<QTimer> firstHide = first[0];
    CNotifyController::notify(QStringLiteral("two"));
    const QList<QTimer*> second = platform::MainThread::pendingDelayed(toast, QStringLiteral("endTimer"));
    ASSERT_EQ(second.size(), 1);
    EXPECT_FALSE(second.contains(firstHide.data()));
    EXPECT_TRUE(!firstHide || !firstHide->isActive());
    EXPECT_EQ(second[0]->interval(), CNotifyController::kShowMs);
    EXPECT_TRUE(toast->isShowing());
    EXPECT_EQ(toast->m_NotifyLabel()->text(), QStringLiteral("two"));
    // Its time come, it hides.
    EXPECT_EQ(testsupport::runDelayedNow(toast, QStringLiteral("endTimer")), 1);
    EXPECT_TRUE(testsupport::waitFor([&] { return !toast->isShowing(); }));
    // The persistent notice stays until it is hidden.
    EXPECT_FALSE(CNotifyController::hasNotifyAlwaysController());
    // Hiding before any lasting notice exists has to do nothing.
    CNotifyController::hideNotifyAlways();
    CNotifyController::notifyAlways(QStringLiteral("rec"));
    EXPECT_TRUE(CNotifyController::getNotifyAlwaysController()->isShowing());
    CNotifyController::hideNotifyAlways();
    // The controller outlives the hiding: it is still returned, but no longer showing.
    EXPECT_FALSE(CNotifyController::getNotifyAlwaysController()->isShowing());
}

TEST(NoticePlace, Table)
{
    // In this area the box sits centred at x (400 - 100) / 2 = 150, and 6 above the bottom edge at
    // y 300 - 30 - 6 = 264.
    const QSize area(400, 300);
    const QSize box(100, 30);
    struct Case {
        const char* name;
        QList<QRect> obstacles;
        QRect expected;
    };
    // The same gap of 6 is kept above obstacles: a bar at 250 gives 250 - 30 - 6 = 214, and a
    // button at 200 gives 164. In the last case the strip between 150 and 182 is too low for the
    // box and its gaps. Places at 146 and 156 would each cover 4 rows of a bar, and the lower one,
    // 156, wins.
    const Case cases[] = {
        {"nothing in the way: low, centred", {}, {150, 264, 100, 30}},
        {"a bottom bar: just above it", {{0, 250, 400, 50}}, {150, 214, 100, 30}},
        {"bars at both ends and a button low in the middle",
         {{0, 0, 400, 44}, {0, 250, 400, 50}, {180, 200, 40, 30}},
         {150, 164, 100, 30}},
        {"a button off the middle does not move it", {{0, 260, 60, 40}}, {150, 264, 100, 30}},
        {"no free place: where it covers least, the lower of equals",
         {{0, 0, 400, 150}, {0, 182, 400, 118}},
         {150, 156, 100, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect at = CNotifyController::placeNotice(area, box, c.obstacles);
        EXPECT_EQ(at, c.expected);
        EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(at));
    }
    // A title between two buttons over a page of one list: the box lies over
    // the list, low, rather than over the title.
    EXPECT_EQ(CNotifyController::placeNotice(area, box, {{0, 0, 60, 44}, {340, 0, 60, 44}, {70, 0, 260, 44}},
                                             {{0, 44, 400, 256}}),
              QRect(150, 264, 100, 30));
    // Over the list, a place clear of the buttons under it wins.
    EXPECT_EQ(CNotifyController::placeNotice(area, box, {{0, 0, 400, 44}, {0, 250, 400, 50}}, {{0, 44, 400, 206}}),
              QRect(150, 214, 100, 30));
    // A box wider than the area keeps a margin at both sides.
    EXPECT_EQ(CNotifyController::placeNotice(QSize(80, 300), box, {}).width(), 80 - 12);
}

TEST_F(EffectTest, NoticesCoverNoControlAndNotEachOther)
{
    // A screen with a bar of buttons at the top, a text over the middle and
    // a row of buttons along the bottom, as the editor has.
    QWidget* v = root->view();
    QList<QPushButton*> controls;
    // Six buttons at steps of 65 reach to x 385, with gaps of 5 that no notice fits through, so
    // each row blocks nearly the whole width.
    for (int i = 0; i < 6; ++i) {
        auto* top = new QPushButton(QStringLiteral("T%1").arg(i), v);
        top->setGeometry(i * 65, 0, 60, 44);
        auto* bottom = new QPushButton(QStringLiteral("B%1").arg(i), v);
        bottom->setGeometry(i * 65, v->height() - 40, 60, 36);
        controls << top << bottom;
    }
    auto* text = new QPlainTextEdit(v);
    // The text fills the space between the two rows exactly, so the notices have to lie over it to
    // miss the buttons.
    text->setGeometry(0, 44, v->width(), v->height() - 84);
    // A field hidden in a hidden page counts for nothing.
    auto* page = new QWidget(v);
    page->setGeometry(v->rect());
    new QLineEdit(page);
    page->hide();
    // Widgets added to a parent that is already showing stay hidden until they are shown. The
    // search takes in nested children too, so it also shows the page and its field.
    for (QWidget* w : v->findChildren<QWidget*>())
        w->show();
    // Hidden again after the loop. The field itself now counts as shown and is out of sight only
    // through its page, which is the harder case to tell.
    page->hide();
    QApplication::processEvents();

    CNotifyController::notifyAlways(QStringLiteral("Recording the screen"));
    CNotifyController::notify(QStringLiteral("Saved automatically"));
    QWidget* timed = CNotifyController::getNotifyController()->notifyWindow();
    QWidget* always = CNotifyController::getNotifyAlwaysController()->notifyWindow();
    ASSERT_TRUE(timed && always);
    ASSERT_TRUE(timed->isVisible() && always->isVisible());
    for (QWidget* box : {timed, always}) {
        // Notice and buttons have different parents, so both are turned into window coordinates
        // before they are compared.
        const QRect at(box->mapTo(window, QPoint(0, 0)), box->size());
        EXPECT_TRUE(window->rect().contains(at));
        for (QPushButton* c : std::as_const(controls))
            EXPECT_FALSE(at.intersects(QRect(c->mapTo(window, QPoint(0, 0)), c->size())))
                << c->text().toStdString();
        // The whole text shows.
        auto* label = box->findChild<platform::Label*>();
        ASSERT_NE(label, nullptr);
        // The text must not be wider than its label, or its end would be cut off.
        EXPECT_LE(label->textSize().width(), label->width());
    }
    EXPECT_FALSE(timed->geometry().intersects(always->geometry()));
    // Controls that come to lie under a showing notice move it away.
    auto clear = [&] {
        const QRect at = timed->geometry();
        for (QPushButton* c : std::as_const(controls))
            if (at.intersects(QRect(c->mapTo(window, QPoint(0, 0)), c->size())))
                return false;
        return !at.intersects(always->geometry());
    };
    // Top and bottom buttons alternate in the list, so the odd indexes are the bottom row. Moved
    // to the notice's height, the row leaves it no room sideways and forces it up or down.
    for (int i = 0; i < 6; ++i)
        controls[2 * i + 1]->move(controls[2 * i + 1]->x(), timed->y());
    // The notice moves through the event loop after the buttons have moved, so its new place is
    // awaited rather than read at once.
    EXPECT_TRUE(testsupport::waitFor(clear));
    CNotifyController::hideNotifyAlways();
}

// A page of one list under a bar with a title between two buttons and over
// a bar of tabs, in a skin with a background picture: the lasting notice
// keeps off the title and the tabs, and hides what lies under it in its
// solid bar colour.
TEST_F(EffectTest, LastingNoticeKeepsOffTheTitleAndIsSolid)
{
    QImage picture(390, 844, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    const QString folder = platform::PlatformPaths::documents() + "/PathResources/images";
    // Saving does not create missing folders, so the path is made first.
    QDir().mkpath(folder);
    ASSERT_TRUE(picture.save(folder + "/" + CFunction::changeBackImage()));
    CSkinManager* skin = CSkinManager::getSkinManager();
    skin->setBackGroundUseImage(true, false);
    ASSERT_FALSE(skin->backImage().isNull());

    QWidget* v = root->view();
    auto* left = new QPushButton(QStringLiteral("Reset"), v);
    left->setGeometry(8, 6, 60, 32);
    auto* right = new QPushButton(QStringLiteral("Lock"), v);
    right->setGeometry(v->width() - 68, 6, 60, 32);
    auto* title = new platform::Label(v);
    title->setText(QStringLiteral("Settings"));
    title->setAlignment(Qt::AlignCenter);
    // The title ends 8 short of each button, so the top 44 rows offer the notice no free place.
    title->setGeometry(76, 0, v->width() - 152, 44);
    auto* list = new QListWidget(v);
    // The list ends where the tabs begin, at 50 above the bottom, so it is the one area a notice
    // may cover.
    list->setGeometry(0, 44, v->width(), v->height() - 94);
    auto* tabs = new QPushButton(QStringLiteral("Tabs"), v);
    tabs->setGeometry(0, v->height() - 50, v->width(), 50);
    for (int i = 0; i < 40; ++i)
        list->addItem(QStringLiteral("Row %1").arg(i));
    for (QWidget* w : v->findChildren<QWidget*>())
        w->show();
    QApplication::processEvents();

    CNotifyController::notifyAlways(QStringLiteral("Recording the screen…"));
    QWidget* box = CNotifyController::getNotifyAlwaysController()->notifyWindow();
    ASSERT_TRUE(box && box->isVisible());
    const QRect at(box->mapTo(window, QPoint(0, 0)), box->size());
    EXPECT_FALSE(at.intersects(QRect(title->mapTo(window, QPoint(0, 0)), title->size())));
    EXPECT_FALSE(at.intersects(QRect(tabs->mapTo(window, QPoint(0, 0)), tabs->size())));
    // Inside its rounded edge the box shows its own colour and text, nothing
    // of the picture behind it.
    const QImage shot = window->grab().toImage();
    // Trims 8 at the sides and 4 at the top and bottom, so that the rounded corners, where the
    // background may show through, are not counted.
    const QRect inner = at.adjusted(8, 4, -8, -4);
    int picturePixels = 0;
    // Each comparison adds 1 when the pixel has exactly the picture's colour, so a single pixel
    // showing through fails the test.
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            picturePixels += shot.pixelColor(x, y) == QColor(200, 30, 30);
    EXPECT_EQ(picturePixels, 0);
    // The text colours part of the area too, so the commonest colour is compared rather than one
    // chosen pixel.
    EXPECT_EQ(testsupport::commonestColour(shot, inner), skin->barBackColor());
    CNotifyController::hideNotifyAlways();
    // The skin manager is shared, so the picture is switched off again for whatever uses it next.
    skin->setBackGroundUseImage(false, false);
}

TEST_F(EffectTest, HudHidesTheLastOneAndATapHidesAtOnce)
{
    QWidget* v = root->view();
    EXPECT_FALSE(CMBProgressHUD::hideHUDForView(v, false));
    QPointer<CMBProgressHUD> first = CMBProgressHUD::showHUDAddedTo(v, false);
    QPointer<CMBProgressHUD> second = CMBProgressHUD::showHUDAddedTo(v, false, QStringLiteral("busy"));
    // With two HUDs on the view, one call removes the one added last; the first needs a call of
    // its own.
    EXPECT_TRUE(CMBProgressHUD::hideHUDForView(v, false));
    // A widget removed with deleteLater lives until its deferred delete event is handled. Sending
    // those events here lets the QPointer checks see the result at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    EXPECT_FALSE(first.isNull());
    EXPECT_TRUE(CMBProgressHUD::hideHUDForView(v, false));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    QPointer<CMBProgressHUD> note = CMBProgressHUD::showHudAutoHideWithText(QStringLiteral("saved"));
    ASSERT_FALSE(note.isNull());
    // No view was passed in, so the HUD has to find the root's view by itself.
    EXPECT_EQ(note->parentWidget(), v);
    EXPECT_EQ(note->mode(), int(CMBProgressHUD::CustomView));
    // The tap has to remove the note straight away, without waiting for its automatic hiding.
    QTest::mouseClick(note, Qt::LeftButton, {}, note->rect().center());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(note.isNull());
}

TEST(HudWithoutScreen, ShowsNothing)
{
    // Without a main window there is no view to attach to. The call then returns null, so callers
    // must not use the result unchecked.
    platform::Device::setMainWindow(nullptr);
    EXPECT_EQ(CMBProgressHUD::showHudAutoHideWithText(QStringLiteral("x")), nullptr);
}

} // namespace
