// The screen half of the platform layer: presentation order, transitions,
// containers, gestures, alerts, tables and key commands.
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Animation.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/GestureRecognizer.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/OpenMenus.h"
#include "platform/widgets/TabBar.h"
#include "platform/widgets/TabBarController.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/Transition.h"
#include "platform/widgets/ViewController.h"
#include "platform/widgets/Window.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <numeric>
#include <vector>

using namespace platform;

namespace {
// One comparison against a comma-joined string checks the entries, their number and their order
// together, and a failed test prints both sequences whole. The comma carries no space, so expected
// strings must not have one either.
std::string joined(const QStringList& l)
{
    return l.join(QLatin1Char(',')).toStdString();
}
// A controller released with deleteLater still exists until the event loop handles its deferred
// delete, and a test body runs no loop between two statements. Sending those events by hand makes
// the QPointer null at once if the object was given up. The null receiver means pending deferred
// deletes of other objects are carried out too.
bool deleted(const QPointer<ViewController>& p)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return p.isNull();
}
} // namespace

namespace {

// Shared by every LoggingController, so callbacks of different screens land in one sequence and
// their interleaving can be checked. SetUp empties it before the root is made; a test clears it
// again just before the step whose callbacks it compares, or older entries would be part of the
// result.
QStringList g_log;

// A screen that writes each of its appearance callbacks to g_log as "name:event", for instance
// "page:willAppear". The animated flag is ignored, so animated and plain transitions leave the
// same entries. Tests give each instance its own name, since the name is all that tells two
// screens apart in the log.
class LoggingController : public ViewController {
public:
    explicit LoggingController(const QString& name) : m_Name(name) {}
    void viewDidLoad() override { g_log << m_Name + ":load"; }
    void viewWillAppear(bool) override { g_log << m_Name + ":willAppear"; }
    void viewDidAppear(bool) override { g_log << m_Name + ":didAppear"; }
    void viewWillDisappear(bool) override { g_log << m_Name + ":willDisappear"; }
    void viewDidDisappear(bool) override { g_log << m_Name + ":didDisappear"; }
    QString m_Name;
};

// Slides the moving view; records how it was asked.
class RecordingAnimator : public AnimatedTransitioning {
public:
    // The same 0.25 that animateTransition hands to animate, so the announced and the real
    // duration agree.
    double transitionDuration(TransitionContext*) override { return 0.25; }
    // Runs a transition without drawing anything: the context drives the progress callback, and
    // its end reports back through completeTransition. Without that last call the transition would
    // have no end and the window would stay in it.
    void animateTransition(TransitionContext* ctx) override
    {
        ++calls;
        // Whether the transition was cancelled is read when the animation ends, not when it
        // starts, because an interactive dismissal is decided in between. A cancelled one reports
        // false, and the page that was leaving stays presented.
        ctx->animate(0.25, [this](qreal t) { lastProgress = t; },
                     [ctx](bool) { ctx->completeTransition(!ctx->transitionWasCancelled()); });
    }
    int calls = 0;
    // Starts at -1, outside the 0 to 1 range of progress, so a test can tell an animator that was
    // never driven from one still at the start.
    qreal lastProgress = -1;
};

// Hands the same animator to presentation and dismissal, so its call count covers both while
// presentAsks and dismissAsks count the questions apart. The pointers it returns are to its own
// members: it must live as long as a transition using them runs, and nobody else may delete them.
class Delegate : public TransitioningDelegate {
public:
    AnimatedTransitioning* animationControllerForPresentedController(ViewController*, ViewController*,
                                                                    ViewController*) override
    {
        ++presentAsks;
        return &animator;
    }
    AnimatedTransitioning* animationControllerForDismissedController(ViewController*) override
    {
        ++dismissAsks;
        return &animator;
    }
    // Null leaves the dismissal to run by itself. With interactive set, the dismissal instead
    // stands where the driver puts it until the test finishes or cancels it.
    InteractiveTransitioning* interactionControllerForDismissal(AnimatedTransitioning*) override
    {
        return interactive ? &driver : nullptr;
    }
    RecordingAnimator animator;
    PercentDrivenInteractiveTransition driver;
    bool interactive = false;
    int presentAsks = 0;
    int dismissAsks = 0;
};

// Gives each test a shown window of 390 by 844 with a logging root screen in it. Animations are
// off, so a presentation or dismissal is over when its call returns and can be checked on the next
// line. Tests about what happens during a transition turn them on again themselves.
class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Animation::setEnabled(false);
        // Emptied before the root is made, so that its load and first appearance, caused by show
        // below, are the first entries of the test.
        g_log.clear();
        window = new Window;
        window->resize(390, 844);
        root = new LoggingController(QStringLiteral("root"));
        window->setRootViewController(root);
        window->show();
    }
    void TearDown() override
    {
        // The window goes first, while the root screen it shows still exists. The root is deleted
        // apart from it, so a test must leave root in place and not delete it.
        delete window;
        delete root;
        // The switch is static and would otherwise stay off for tests that run later in the same
        // process.
        Animation::setEnabled(true);
    }
    Window* window = nullptr;
    LoggingController* root = nullptr;
};

TEST_F(ScreensTest, PresentAndDismissRunEveryCallbackInOrder)
{
    // These entries come from SetUp: setting the root and showing the window load it and make it
    // appear.
    EXPECT_EQ(joined(g_log), "root:load,root:willAppear,root:didAppear");
    g_log.clear();
    // Held by a QPointer because the dismissal below ends in the page's deletion, which the last
    // check observes.
    QPointer<ViewController> page = new LoggingController(QStringLiteral("page"));
    bool presented = false;
    root->presentViewController(page, true, [&] { presented = true; });
    EXPECT_TRUE(presented);
    // The page loads before the root is told anything. Then the will callbacks run, the leaving
    // screen first, and the did callbacks follow with the arriving screen first.
    EXPECT_EQ(joined(g_log), "page:load,root:willDisappear,page:willAppear,page:didAppear,root:didDisappear");
    EXPECT_EQ(root->presentedViewController(), page.data());
    EXPECT_EQ(page->presentingViewController(), root);
    EXPECT_EQ(window->topViewController(), page.data());
    // A full-screen page hides the presenter's view, which is also why the root received its
    // disappear callbacks.
    EXPECT_FALSE(root->view()->isVisible());

    g_log.clear();
    bool dismissed = false;
    page->dismissViewControllerAnimated(true, [&] { dismissed = true; });
    EXPECT_TRUE(dismissed);
    // On the way back the leaving screen comes first in both halves: page:didDisappear is logged
    // before root:didAppear, unlike in the presentation, where the arriving page had its didAppear
    // first.
    EXPECT_EQ(joined(g_log), "page:willDisappear,root:willAppear,page:didDisappear,root:didAppear");
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(root->view()->isVisible());
    // A page that had no owner is deleted once it is gone.
    EXPECT_TRUE(deleted(page));
}

TEST_F(ScreensTest, CustomTransitionIsAskedOnlyWhenAnimated)
{
    Delegate d;
    auto* page = new LoggingController(QStringLiteral("page"));
    page->setTransitioningDelegate(&d);
    // Presented without animation, the page has no use for an animator, so the delegate is not
    // asked although it is set.
    root->presentViewController(page, false);
    EXPECT_EQ(d.presentAsks, 0);
    // Called on the presenter, this dismisses the screen it presents; further down page2 is
    // dismissed by a call on itself. Both ways leave the root without a presented screen.
    root->dismissViewControllerAnimated(false);
    auto* page2 = new LoggingController(QStringLiteral("page2"));
    page2->setTransitioningDelegate(&d);
    root->presentViewController(page2, true);
    EXPECT_EQ(d.presentAsks, 1);
    EXPECT_EQ(d.animator.calls, 1);
    // Animations being switched off shortens the transition but does not skip it: the animator is
    // still called and driven to its end value within the presenting call.
    EXPECT_DOUBLE_EQ(d.animator.lastProgress, 1.0);
    page2->dismissViewControllerAnimated(true);
    EXPECT_EQ(d.dismissAsks, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(ScreensTest, InteractiveDismissalFinishesOrCancels)
{
    Delegate d;
    d.interactive = true;
    QPointer<ViewController> page = new LoggingController(QStringLiteral("page"));
    page->setTransitioningDelegate(&d);
    // Without animation, so the animator's first use is the dismissal and lastProgress can come
    // from nothing else.
    root->presentViewController(page, false);
    g_log.clear();

    page->dismissViewControllerAnimated(true);
    d.driver.updateInteractiveTransition(0.3);
    // The driver's value reaches the animator's progress callback unchanged, even with animations
    // switched off: an interactive transition follows its driver and not a clock.
    EXPECT_NEAR(d.animator.lastProgress, 0.3, 1e-9);
    // Cancelling ends the animation with the context marked as cancelled, so the animator
    // completes with false. The page is then back in the Appeared state and the root in
    // Disappeared, as if the dismissal had not begun, and the window is free for the next
    // transition.
    d.driver.cancelInteractiveTransition();
    EXPECT_EQ(root->presentedViewController(), page.data());
    EXPECT_EQ(page->appearState(), ViewController::AppearState::Appeared);
    EXPECT_EQ(root->appearState(), ViewController::AppearState::Disappeared);
    EXPECT_FALSE(window->isInTransition());

    // The same driver serves again: a cancelled dismissal must leave it and the page ready for
    // another try, which this time is finished from 0.7.
    page->dismissViewControllerAnimated(true);
    d.driver.updateInteractiveTransition(0.7);
    d.driver.finishInteractiveTransition();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(root->appearState(), ViewController::AppearState::Appeared);
}

TEST_F(ScreensTest, RequestsDuringATransitionWaitTheirTurn)
{
    // Needed here, because with animations off the presentation would be over before the dismissal
    // could be requested during it.
    Animation::setEnabled(true);
    auto* a = new LoggingController(QStringLiteral("a"));
    root->presentViewController(a, true);
    EXPECT_TRUE(window->isInTransition());
    // Asked while the page is still coming. The request is neither dropped nor run at once: it
    // starts after the presentation has ended.
    a->dismissViewControllerAnimated(true);
    EXPECT_TRUE(testsupport::waitFor([&] { return root->presentedViewController() == nullptr && !window->isInTransition(); }));
    // The page must have fully appeared before its disappearance begins, so its callbacks stay
    // properly paired even though the two requests overlapped.
    EXPECT_TRUE(g_log.indexOf("a:didAppear") < g_log.indexOf("a:willDisappear"));
}

// A window resized while a screen comes or goes: once it has come, it
// covers the window as it is now (an alert's dim included, whose card sits
// in the middle of it), so no part of the screen below takes clicks unseen.
TEST_F(ScreensTest, AScreenComingWhileTheWindowIsResizedCoversTheWindowAfterwards)
{
    Animation::setEnabled(true);
    // Each case builds its screen on demand, because the screen belongs to one pass of the loop
    // and is dismissed at its end.
    const struct {
        const char* what;
        std::function<ViewController*()> make;
    } cases[] = {
        {"an alert over its dim",
         [] {
             auto* alert = new AlertController(QStringLiteral("T"), QStringLiteral("M"));
             alert->addAction(QStringLiteral("OK"), AlertController::ActionStyle::Default);
             return alert;
         }},
        {"a page sliding up", [] { return new LoggingController(QStringLiteral("page")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Back to the small size, as the pass before left the window at 700 by 900 and it must
        // grow during this transition too.
        window->resize(390, 844);
        QPointer<ViewController> shown = c.make();
        root->presentViewController(shown, true);
        ASSERT_TRUE(window->isInTransition());
        // Resized in the middle of the transition, when the arriving view's geometry is still
        // being animated towards a target worked out for 390 by 844. The end geometry has to
        // follow the new size instead.
        window->resize(700, 900);
        ASSERT_TRUE(testsupport::waitFor([&] { return shown && shown->isOnScreen() && !window->isInTransition(); }));
        EXPECT_EQ(shown->view()->geometry(), window->rect());
        // Where the window grew, a click lands on the screen that came.
        QWidget* hit = window->childAt(QPoint(650, 870));
        // The point 650,870 lies outside the old 390 by 844 and inside the new 700 by 900. A view
        // left at the old size would let the root below take the click there.
        EXPECT_TRUE(hit && (hit == shown->view() || shown->view()->isAncestorOf(hit)));
        if (auto* alert = qobject_cast<AlertController*>(shown.data())) {
            // The card: the dim's child that holds the message.
            const QWidget* card = alert->view()->findChild<QWidget*>(QStringLiteral("AlertMessage"));
            // The message may sit several widgets deep, so this climbs until the parent is the dim
            // itself. What it stops at is the card whose place is measured.
            while (card && card->parentWidget() != alert->view())
                card = card->parentWidget();
            ASSERT_TRUE(card);
            // One pixel of tolerance for whole-number rounding: a card of even width cannot have
            // its integer centre exactly on half of the window's width.
            EXPECT_LE(std::abs(card->geometry().center().x() - window->width() / 2), 1);
            EXPECT_LE(std::abs(card->geometry().center().y() - window->height() / 2), 1);
        }
        shown->dismissViewControllerAnimated(false);
        // Animations are on in this test, and the next pass may only present once the root is free
        // again and no transition is running.
        ASSERT_TRUE(testsupport::waitFor([&] { return root->presentedViewController() == nullptr && !window->isInTransition(); }));
    }
}

TEST_F(ScreensTest, OverFullScreenKeepsThePresenterOnScreen)
{
    auto* alert = new AlertController(QStringLiteral("T"), QStringLiteral("M"));
    // Starts at -1 so that no handler, the OK handler (0) and the Cancel handler (1) give three
    // different results.
    int handled = -1;
    alert->addAction(QStringLiteral("Cancel"), AlertController::ActionStyle::Cancel, [&] { handled = 1; });
    alert->addAction(QStringLiteral("OK"), AlertController::ActionStyle::Default, [&] { handled = 0; });
    g_log.clear();
    root->presentViewController(alert, true);
    // The alert writes no log entries itself, so an empty log means the root was not told to
    // disappear. That matches its view still being visible behind the alert.
    EXPECT_TRUE(g_log.isEmpty()) << g_log.join(',').toStdString();
    EXPECT_TRUE(root->view()->isVisible());
    ASSERT_EQ(AlertController::topAlert(), alert);
    EXPECT_EQ(alert->actionTitles(), QStringList({"Cancel", "OK"}));
    // The index is looked up by title, so the test does not depend on where the buttons are
    // placed. Pressing runs the handler and dismisses the alert; with animations off both are done
    // when the call returns.
    alert->pressAction(alert->indexOfAction(QStringLiteral("OK")));
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(AlertController::topAlert(), nullptr);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(ScreensTest, AlertButtonClickAndTextField)
{
    auto* alert = new AlertController(QStringLiteral("Name"), QString());
    QString typed;
    // The callback receives the new field for setup, and the same field is returned so that the
    // test and the action's handler can use it later.
    QLineEdit* field = alert->addTextField([](QLineEdit* f) { f->setPlaceholderText(QStringLiteral("here")); });
    // The handler reads the text from the field itself, so the alert must still have its field
    // when the handler runs.
    alert->addAction(QStringLiteral("Sure"), AlertController::ActionStyle::Default, [&] { typed = field->text(); });
    root->presentViewController(alert, false);
    field->setText(QStringLiteral("abc"));
    // Buttons are found by object name, which ends in the index of the action: the first action
    // added here is AlertButton0.
    auto* button = alert->view()->findChild<QAbstractButton*>(QStringLiteral("AlertButton0"));
    ASSERT_TRUE(button);
    button->click();
    EXPECT_EQ(typed, QStringLiteral("abc"));
}

// An alert that comes on its own leaves the keyboard with a field being
// typed in: the Return typed for the field goes to it, not to the alert's
// button. One the user asked for takes the keys at once.
TEST_F(ScreensTest, AnAlertShownUnaskedLeavesTheKeyboardWithTheTypedField)
{
    auto* field = new QLineEdit(root->view());
    field->setGeometry(20, 100, 200, 30);
    field->show();
    window->activateWindow();
    // Focus and key handling need an active window, so the test asks for it and waits below, since
    // activation may come later through the event loop.
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(testsupport::waitFor([] { return QApplication::activeWindow() != nullptr; }));
    testsupport::tapAt(field);
    ASSERT_TRUE(field->hasFocus());
    // Sent to the native window and not to the field, so the key takes the route of a real one and
    // reaches whichever widget has the focus. The same holds for Return below, whose receiver is
    // what the test is about.
    QTest::keyClick(window->windowHandle(), Qt::Key_A);
    ASSERT_EQ(field->text(), "a");
    int returns = 0;
    QObject::connect(field, &QLineEdit::returnPressed, [&] { ++returns; });

    // The unasked alert comes first. Its Return raises returns to 1, and the asked alert must
    // leave that count at 1, which shows its Return did not also reach the field.
    for (const bool unasked : {true, false}) {
        auto* alert = new AlertController(QStringLiteral("Rate"), QStringLiteral("M"));
        int pressed = -1;
        alert->addAction(QStringLiteral("Cancel"), AlertController::ActionStyle::Cancel, [&] { pressed = 0; });
        alert->addAction(QStringLiteral("Rate Now"), AlertController::ActionStyle::Default, [&] { pressed = 1; });
        // Set before presenting, as the keyboard goes to the alert or stays with the field when
        // the alert is shown. It replaces what the alert worked out for itself when it was made.
        alert->setShownUnasked(unasked);
        QPointer<AlertController> shown(alert);
        root->presentViewController(alert, false);
        ASSERT_TRUE(testsupport::waitFor([&] { return alert->isOnScreen() && !window->isInTransition(); }));
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        if (unasked) {
            // Still -1: neither button took the Return, although the alert was on screen.
            ASSERT_EQ(pressed, -1);
            EXPECT_EQ(returns, 1);
            EXPECT_TRUE(field->hasFocus());
            // A tap still answers it.
            testsupport::tapAt(alert->view()->findChild<QAbstractButton*>(QStringLiteral("AlertButton0")));
            EXPECT_EQ(pressed, 0);
            ASSERT_TRUE(testsupport::waitFor([&] { return !root->presentedViewController(); }));
            // Puts the focus back in the field, so the asked alert in the second pass has to take
            // the keyboard away from it.
            testsupport::tapAt(field);
        } else {
            EXPECT_EQ(pressed, 1);
            EXPECT_EQ(returns, 1);
        }
    }
}

// An alert made while the user's input is being answered (a click, a key)
// is asked for; one made at any other time (a timer, also one that fires in
// an event loop a click opened) comes unasked. Return on an unasked alert
// gives only its harmless answer, and none where it has none; a preferred
// answer holds either way.
TEST_F(ScreensTest, AnAlertIsUnaskedUnlessMadeForTheUsersInputAndReturnThenGivesOnlyTheHarmlessAnswer)
{
    auto* button = new QPushButton(QStringLiteral("Ask"), root->view());
    button->setGeometry(20, 100, 200, 40);
    button->show();
    QList<QPointer<AlertController>> made;
    // False for the first tap, which only makes an alert. True for the second, which also opens an
    // event loop inside the click handler.
    bool inLoop = false;
    QObject::connect(button, &QPushButton::clicked, [&] {
        made << new AlertController(QStringLiteral("Asked"), QString());
        if (!inLoop)
            return;
        QEventLoop loop;
        // A zero timer fires once the loop runs, so its alert is made while the click handler is
        // still on the call stack, yet not in answer to input.
        QTimer::singleShot(0, &loop, [&] {
            made << new AlertController(QStringLiteral("Timer"), QString());
            loop.quit();
        });
        loop.exec();
    });
    testsupport::tapAt(button);
    inLoop = true;
    testsupport::tapAt(button);
    // One alert from the first tap and two from the second, in the order they were made: the
    // click's own alert, then the timer's.
    ASSERT_EQ(made.size(), 3);
    EXPECT_FALSE(made[0]->isShownUnasked());
    EXPECT_FALSE(made[1]->isShownUnasked());
    EXPECT_TRUE(made[2]->isShownUnasked()) << "a timer in the click's event loop counted as the click";
    // Made straight from the test body, with no input being handled at that moment.
    auto* later = new AlertController(QStringLiteral("Later"), QString());
    EXPECT_TRUE(later->isShownUnasked());
    made << later;
    // None of these was presented, so no dismissal will release them and the test has to.
    for (const auto& a : made)
        delete a.data();

    using Style = AlertController::ActionStyle;
    // One set of buttons with the default action expected for an asked and an unasked alert. The
    // action numbers are indexes into styles, and -1 means no action, for escape as well as for
    // the two results.
    struct Case {
        const char* name;
        QList<Style> styles;
        int escape;
        // Needs -2 for not set because -1 is itself a value a caller can pass: it says that no
        // button is preferred.
        int preferred; // -2: not set
        int asked;
        int unasked;
    };
    // With Cancel and Default buttons, Return gives 1 when asked and the harmless 0 when unasked.
    // Three Default buttons give the last, 2, when asked and -1 when unasked, as none is known to
    // be harmless. Naming button 0 as the escape action makes it the harmless one. A lone button
    // is the answer in both cases.
    const Case cases[] = {
        {"cancel and go", {Style::Cancel, Style::Default}, -1, -2, 1, 0},
        {"escape button", {Style::Default, Style::Default}, 0, -2, 1, 0},
        {"no harmless one", {Style::Default, Style::Default, Style::Default}, -1, -2, 2, -1},
        {"destructive", {Style::Cancel, Style::Destructive}, -1, -2, 1, 0},
        {"preferred", {Style::Default, Style::Default, Style::Default}, -1, 1, 1, 1},
        {"preferred none", {Style::Cancel, Style::Default}, -1, -1, -1, -1},
        {"lone button", {Style::Default}, -1, -2, 0, 0},
    };
    for (const Case& c : cases) {
        for (const bool unasked : {false, true}) {
            AlertController alert(QStringLiteral("Q"), QString());
            alert.setShownUnasked(unasked);
            for (Style style : c.styles)
                alert.addAction(QStringLiteral("b"), style);
            // The setters run after the buttons exist, because they take the index of a button,
            // and are left out where the case tests the behaviour without them.
            if (c.escape >= 0)
                alert.setEscapeAction(c.escape);
            if (c.preferred != -2)
                alert.setPreferredAction(c.preferred);
            EXPECT_EQ(alert.defaultAction(), unasked ? c.unasked : c.asked) << c.name << (unasked ? ", unasked" : "");
        }
    }
}

TEST_F(ScreensTest, AlertCardFitsAWrappedMessage)
{
    // Measured at the card's own width: no empty band above or below.
    const QString message = QStringLiteral("A message long enough to wrap over several lines of the alert card, "
                                           "so the card must be measured at its own width and not at a guess.");
    auto* alert = new AlertController(QStringLiteral("Title"), message);
    alert->addAction(QStringLiteral("OK"), AlertController::ActionStyle::Default, nullptr);
    root->presentViewController(alert, false);
    // Lets posted layout and resize events run, so that the sizes read below are the final ones.
    QCoreApplication::processEvents();
    auto* label = alert->view()->findChild<Label*>(QStringLiteral("AlertMessage"));
    auto* title = alert->view()->findChild<Label*>(QStringLiteral("AlertTitle"));
    auto* button = alert->view()->findChild<QAbstractButton*>(QStringLiteral("AlertButton0"));
    ASSERT_TRUE(label && title && button);
    // The height the text needs at the width it really got; comparing against any other width
    // would test a different wrapping.
    const int textHeight = label->heightForWidth(label->width());
    // Makes sure the message takes more than two lines. Text that fits on one line would pass the
    // checks below whatever width it had been measured at.
    EXPECT_GT(textHeight, 2 * QFontMetrics(label->font()).height());
    EXPECT_GE(label->height(), textHeight);
    QWidget* card = label->parentWidget()->parentWidget();
    // What the card takes up besides the message. With a title of 20 and a button of 44 it would
    // be 36 + 20 + 44 = 100, so a message of 60 allows a card from 160 to 164 high.
    const int fixed = 18 + 14 + 4 + title->height() + button->height();
    EXPECT_LE(card->height(), fixed + textHeight + 4);
    EXPECT_GE(card->height(), fixed + textHeight);
}

TEST_F(ScreensTest, TabBarSwitchesWithTheDelegatesTransition)
{
    // Can refuse a selection through allow and counts how often a transition is asked for. It is a
    // local object that the controller points to, declared before the controller and used by it
    // for the whole test.
    class TabDelegate : public TabBarControllerDelegate {
    public:
        bool shouldSelectViewController(TabBarController*, ViewController*) override { return allow; }
        AnimatedTransitioning* animationControllerForTransition(TabBarController*, ViewController* from,
                                                                ViewController* to) override
        {
            ++asks;
            return &animator;
        }
        RecordingAnimator animator;
        bool allow = true;
        int asks = 0;
    } del;
    auto* tabs = new TabBarController;
    tabs->setDelegate(&del);
    auto* a = new LoggingController(QStringLiteral("a"));
    auto* b = new LoggingController(QStringLiteral("b"));
    a->tabBarItem()->setTitle(QStringLiteral("A"));
    b->tabBarItem()->setTitle(QStringLiteral("B"));
    tabs->setViewControllers({a, b});
    root->presentViewController(tabs, false);
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_TRUE(a->isOnScreen());
    // The second tab is not just hidden: its view has not been loaded yet, as the b:load entry
    // after the tap shows.
    EXPECT_FALSE(b->isOnScreen());
    g_log.clear();
    tabs->tapTab(1);
    EXPECT_EQ(del.asks, 1);
    EXPECT_EQ(tabs->selectedIndex(), 1);
    // Switching loads b first and then follows the same order as a presentation: both will
    // callbacks, then both did callbacks.
    EXPECT_EQ(joined(g_log), "b:load,a:willDisappear,b:willAppear,a:didDisappear,b:didAppear");
    del.allow = false;
    tabs->tapTab(0);
    // A refused tap leaves the selection where it was, so the bar and the shown screen stay in
    // step.
    EXPECT_EQ(tabs->selectedIndex(), 1);
    // A tap on the bar itself.
    del.allow = true;
    TabBar* bar = tabs->tabBar();
    // Goes through the bar's own mouse handling, where tapTab above called the controller
    // directly. The item's rectangle gives the point, so the test does not depend on the bar's
    // layout.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->itemRect(0).center());
    EXPECT_EQ(tabs->selectedIndex(), 0);
    bar->setUserInteractionEnabled(false);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->itemRect(1).center());
    // The click on the second tab had no effect: a disabled bar ignores the mouse, while the
    // delegate would have allowed the change.
    EXPECT_EQ(tabs->selectedIndex(), 0);
}

TEST_F(ScreensTest, NavigationStackPushAndPop)
{
    auto* first = new LoggingController(QStringLiteral("first"));
    auto* nav = new NavigationController(first);
    root->presentViewController(nav, false);
    EXPECT_TRUE(first->isOnScreen());
    // Popping gives the controller up, and the QPointer shows whether it was really deleted.
    QPointer<ViewController> second = new LoggingController(QStringLiteral("second"));
    second->navigationItem()->setTitle(QStringLiteral("Second"));
    nav->pushViewController(second, true);
    EXPECT_EQ(nav->topViewController(), second.data());
    EXPECT_EQ(second->navigationController(), nav);
    EXPECT_FALSE(first->isOnScreen());
    // The popped controller is returned and can still be compared here, because its deletion is
    // deferred; it only goes when deferred deletes are handled by the helper in the last check.
    EXPECT_EQ(nav->popViewControllerAnimated(true), second.data());
    EXPECT_TRUE(first->isOnScreen());
    EXPECT_TRUE(deleted(second));
}

// Escape that nothing else takes goes back a screen: a menu open closes
// first, a text field keeps it, a pushed screen pops, a presented one goes,
// and the root stays.
TEST_F(ScreensTest, EscapeGoesBackUnlessAMenuOrAFieldTakesIt)
{
    auto* first = new LoggingController(QStringLiteral("first"));
    auto* nav = new NavigationController(first);
    root->presentViewController(nav, false);
    QPointer<ViewController> second = new LoggingController(QStringLiteral("second"));
    nav->pushViewController(second, false);
    auto* button = new QPushButton(QStringLiteral("b"), second->view());
    auto* field = new QLineEdit(second->view());
    button->show();
    field->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);

    // A bare QObject stands for the open menu: OpenMenus needs it to identify the entry, and the
    // callback to close it. The callback also reports the menu closed, otherwise the entry would
    // remain and take the next Escape as well.
    QObject menu;
    bool menuClosed = false;
    OpenMenus::opened(&menu, [&] {
        menuClosed = true;
        OpenMenus::closed(&menu);
    });
    button->setFocus();
    // The focus is on a plain button that has no use for Escape, so nothing but the open menu can
    // keep the key from popping the screen.
    QTest::keyClick(button, Qt::Key_Escape);
    EXPECT_TRUE(menuClosed);
    EXPECT_EQ(nav->topViewController(), second.data()) << "the menu took the key";

    field->setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return field->hasFocus(); }));
    // No menu is registered any more, so the text field alone decides here: it keeps Escape and
    // the pushed screen stays.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(nav->topViewController(), second.data()) << "the field took the key";

    button->setFocus();
    QTest::keyClick(button, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitFor([&] { return nav->viewControllers().size() == 1; }));
    // One Escape goes back one step: the second screen was popped while the navigation controller
    // itself is still presented.
    EXPECT_EQ(root->presentedViewController(), nav);

    first->view()->setFocus();
    // With a single screen left on the stack there is nothing to pop, so the same key now
    // dismisses the whole navigation controller from the root.
    QTest::keyClick(first->view(), Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitFor([&] { return !window->isInTransition() && !root->presentedViewController(); }));
    root->view()->setFocus();
    QTest::keyClick(root->view(), Qt::Key_Escape);
    EXPECT_EQ(window->rootViewController(), root);
}

TEST_F(ScreensTest, PanAndSwipeFromMouseDrags)
{
    QWidget* v = root->view();
    auto* button = new Button(v);
    button->setGeometry(100, 100, 120, 60);
    button->show();
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    QList<GestureRecognizer::State> states;
    QPointF lastTranslation;
    // The lambda is called for each change of the gesture, so states collects its whole course
    // while lastTranslation keeps the final distance.
    auto* pan = new PanGestureRecognizer([&](GestureRecognizer* g) {
        states << g->state();
        lastTranslation = static_cast<PanGestureRecognizer*>(g)->translationInView();
    });
    pan->addToView(v);
    EXPECT_EQ(GestureRecognizer::recognizers(v), QList<GestureRecognizer*>{pan});

    // A drag that starts on the button pans and does not click it.
    GestureRecognizer::simulateDrag(button, QPoint(10, 10), QPoint(110, 14), 10);
    ASSERT_FALSE(states.isEmpty());
    EXPECT_EQ(states.first(), GestureRecognizer::State::Began);
    EXPECT_EQ(states.last(), GestureRecognizer::State::Ended);
    EXPECT_EQ(lastTranslation.toPoint(), QPoint(100, 4));
    EXPECT_EQ(clicks, 0);
    // A click without movement still clicks.
    states.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // A press and release without movement never becomes a pan, so the recognizer stays silent and
    // the button works as usual.
    EXPECT_TRUE(states.isEmpty());
    // Removed so that it does not compete with the swipe recognizer for the drags that follow on
    // the same view.
    delete pan;

    int swiped = 0;
    auto* swipe = new SwipeGestureRecognizer([&](GestureRecognizer* g) {
        swiped = static_cast<SwipeGestureRecognizer*>(g)->recognizedDirection();
    });
    swipe->setDirection(SwipeGestureRecognizer::Left);
    swipe->addToView(v);
    // 100 to the left and 10 down: mostly sideways, so the small drift does not spoil the swipe.
    // The next drag has the same shape towards the right and must not be reported.
    GestureRecognizer::simulateDrag(v, QPoint(300, 400), QPoint(200, 410));
    EXPECT_EQ(swiped, int(SwipeGestureRecognizer::Left));
    swiped = 0;
    GestureRecognizer::simulateDrag(v, QPoint(100, 400), QPoint(200, 410));
    EXPECT_EQ(swiped, 0);
    delete swipe;
}

// A sideways pan under drags through the window: it takes the sideways
// drags nothing under the pointer takes, and leaves the others to it.
TEST_F(ScreensTest, ASidewaysPanLeavesDragsToWhatTakesThem)
{
    QWidget* v = root->view();
    int began = 0;
    // Adds one only for the Began state, so a drag counts once however many moves it has.
    auto* pan = new PanGestureRecognizer([&](GestureRecognizer* g) { began += g->state() == GestureRecognizer::State::Began; });
    // Limits the pan to sideways drags; the cases that go down show that others are left alone.
    pan->setAxes(Qt::Horizontal);
    pan->addToView(v);

    // Sixty rows are far more than fit in 300 pixels, so the list really has something to scroll
    // when dragged.
    class Rows : public TableViewDataSource {
    public:
        int numberOfRowsInSection(TableView*, int) override { return 60; }
        void cellForRowAtIndexPath(TableView*, const IndexPath& p, TableViewCell& cell) override
        {
            cell.text = QString::number(p.row);
        }
    } rows;
    auto* list = new TableView(TableView::Style::Plain, v);
    list->setDataSource(&rows);
    list->setGeometry(0, 0, 200, 300);
    list->reloadData();
    auto* strip = new QScrollArea(v);
    auto* wide = new QWidget;
    // Content 800 wide in a strip of 200 leaves room to scroll sideways, which is what gives the
    // strip a claim to the drag.
    wide->resize(800, 40);
    strip->setWidget(wide);
    strip->setGeometry(0, 320, 200, 60);
    // Makes the strip scroll by dragging with the left button; a scroll area by itself does not
    // follow a mouse drag over its content.
    QScroller::grabGesture(strip->viewport(), QScroller::LeftMouseButtonGesture);
    auto* field = new QLineEdit(v);
    field->setGeometry(0, 400, 200, 30);
    auto* plain = new QWidget(v);
    plain->setGeometry(0, 450, 200, 100);
    for (QWidget* w : {static_cast<QWidget*>(list), static_cast<QWidget*>(strip), static_cast<QWidget*>(field), plain})
        w->show();
    QCoreApplication::processEvents();

    // A drag given by the widget it starts on and its distance, with the number of pans that
    // should begin.
    struct Case {
        const char* name;
        QWidget* on;
        QPoint by;
        int pans;
    };
    // The list takes the vertical drag but has no use for the sideways one, so the pan gets that.
    // The strip scrolls sideways and the field selects text, so both keep theirs. The plain view
    // takes nothing, and the pan still ignores a downright vertical drag on it.
    const Case cases[] = {
        {"down a list", list->viewport(), {0, -150}, 0},
        {"across a list", list->viewport(), {-150, 5}, 1},
        {"along a strip that scrolls sideways", strip->viewport(), {-150, 0}, 0},
        {"across text", field, {-150, 0}, 0},
        {"across a plain view", plain, {-150, 5}, 1},
        {"down a plain view", plain, {5, -90}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        began = 0;
        // Starts away from the middle, against the direction of the drag, to keep more of it
        // inside the widget. On a width of 200, a drag of -150 starts near 180 and ends near 30.
        const QPoint from = c.on->rect().center() + QPoint(c.by.x() < 0 ? 80 : 0, c.by.y() < 0 ? 40 : 0);
        testsupport::dragAt(c.on, from, from + c.by);
        EXPECT_EQ(began, c.pans);
    }
    // Not starting a pan is only half of the result: the drag must also have reached the list and
    // scrolled it.
    EXPECT_GT(list->contentOffset().y(), 0) << "the list followed the drag down it";
    delete pan;
}

TEST_F(ScreensTest, KeyCommandsFollowTheFocusedScreen)
{
    class KeyPage : public LoggingController {
    public:
        using LoggingController::LoggingController;
        // Without this the page would refuse becomeFirstResponder, and its key commands would not
        // be in effect.
        bool canBecomeFirstResponder() override { return true; }
        QList<KeyCommand> keyCommands() override
        {
            // The list is built anew when asked for; the action captures this, so it may only run
            // while the page exists.
            return {KeyCommand{QKeySequence(Qt::CTRL | Qt::Key_Escape), [this] { ++hits; }, QString()}};
        }
        int hits = 0;
    };
    auto* page = new KeyPage(QStringLiteral("k"));
    root->presentViewController(page, false);
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(page->becomeFirstResponder());
    QTest::keyClick(page->view(), Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_EQ(page->hits, 1);
    QTest::keyClick(page->view(), Qt::Key_Escape);
    // Escape alone does not match a command declared with Ctrl: the modifier is part of the key,
    // so the count stays at 1.
    EXPECT_EQ(page->hits, 1);
}

// A screen's keys act wherever the focus is in the screen; the keys of its
// text only while the text view has the keyboard. Typed in another pane of
// the screen, such a key goes to that pane's widget.
TEST_F(ScreensTest, TextKeysActOnlyInTheirTextAndScreenKeysInTheWholeScreen)
{
    class TwoPanes : public LoggingController {
    public:
        using LoggingController::LoggingController;
        // The two editors are siblings that do not overlap, 0 to 300 and 400 to 700, so a tap
        // gives the focus to exactly one of them.
        void viewDidLoad() override
        {
            text = new QPlainTextEdit(view());
            text->setGeometry(0, 0, 390, 300);
            pane = new QPlainTextEdit(view());
            pane->setGeometry(0, 400, 390, 300);
        }
        bool canBecomeFirstResponder() override { return true; }
        // Names the widget that commands of the Text scope belong to. The second editor is
        // deliberately not reported, although it is a text view of the same kind.
        QWidget* keyCommandsTextView() override { return text; }
        QList<KeyCommand> keyCommands() override
        {
            // The first command has the default scope and acts in the whole screen; the second is
            // limited to the text. Separate counters show which of them ran.
            return {KeyCommand{QKeySequence(Qt::CTRL | Qt::Key_1), [this] { ++screenHits; }, QString()},
                    KeyCommand{QKeySequence(Qt::CTRL | Qt::Key_L), [this] { ++textHits; }, QString(),
                               KeyCommand::Scope::Text}};
        }
        QPlainTextEdit* text = nullptr;
        QPlainTextEdit* pane = nullptr;
        int screenHits = 0;
        int textHits = 0;
    };
    auto* page = new TwoPanes(QStringLiteral("two"));
    root->presentViewController(page, false);
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(testsupport::waitFor([] { return QApplication::activeWindow() != nullptr; }));
    ASSERT_TRUE(page->becomeFirstResponder());
    // Keys go to the window handle, so the focus decides who gets them, as with a real keyboard.
    QWindow* w = window->windowHandle();

    testsupport::tapAt(page->pane);
    ASSERT_TRUE(page->pane->hasFocus());
    // Typed in the other pane, the text key runs no command while the screen key does. Neither may
    // move the focus to the command's text view, which the plain A afterwards confirms.
    QTest::keyClick(w, Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(page->textHits, 0);
    EXPECT_EQ(page->screenHits, 1);
    EXPECT_TRUE(page->pane->hasFocus());
    QTest::keyClick(w, Qt::Key_A);
    EXPECT_EQ(page->pane->toPlainText(), "a") << "the pane lost the keyboard";

    testsupport::tapAt(page->text);
    ASSERT_TRUE(page->text->hasFocus());
    QTest::keyClick(w, Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(page->textHits, 1);
    EXPECT_EQ(page->screenHits, 2);
    // Keys that ran a command were used up there and left no character in the editor.
    EXPECT_TRUE(page->text->toPlainText().isEmpty());
}

TEST_F(ScreensTest, TableRowsSectionsAndTaps)
{
    // Serves as data source and delegate at once. The sections differ greatly in size, 3 and 1000
    // rows, so mixing up their counts would show.
    class Source : public TableViewDataSource, public TableViewDelegate {
    public:
        int numberOfSectionsInTableView(TableView*) override { return 2; }
        int numberOfRowsInSection(TableView*, int s) override { return s == 0 ? 3 : 1000; }
        void cellForRowAtIndexPath(TableView*, const IndexPath& p, TableViewCell& c) override
        {
            c.text = QStringLiteral("%1.%2").arg(p.section).arg(p.row);
        }
        QString titleForHeaderInSection(TableView*, int s) override { return s ? QStringLiteral("More") : QString(); }
        qreal heightForRowAtIndexPath(TableView*, const IndexPath&) override { return 50; }
        void didSelectRowAtIndexPath(TableView*, const IndexPath& p) override { selected = p; }
        // Starts as an invalid path that no real selection equals.
        IndexPath selected{-1, -1};
    } src;
    TableView table;
    table.resize(390, 600);
    table.setDataSource(&src);
    table.setTableDelegate(&src);
    table.show();
    EXPECT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(table.numberOfRowsInSection(1), 1000);
    EXPECT_EQ(table.rectForRowAtIndexPath({0, 1}).height(), 50);
    // A tap from code has to do both things a click does: tell the delegate and set the table's
    // own selection.
    table.tapRow({1, 7});
    EXPECT_EQ(src.selected, (IndexPath{1, 7}));
    EXPECT_EQ(table.indexPathForSelectedRow(), (IndexPath{1, 7}));
    // Lets the pending layout run before a rectangle is used as a place to click.
    QApplication::processEvents();
    const QRect r = table.rectForRowAtIndexPath({0, 2});
    // Clicking at a point outside the viewport would reach no row, so the test stops here instead
    // of failing later with a misleading selection.
    ASSERT_TRUE(table.viewport()->rect().contains(r.center())) << r.y();
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(src.selected, (IndexPath{0, 2}));
}

// Index paths and the list's entries map both ways around empty sections,
// headers, footers and the table's header view: each row is its own entry,
// in order, and no header or footer is a row.
TEST_F(ScreensTest, TableEntriesMapToRowsAroundEmptySections)
{
    // Its members are set anew for each case. When switched on, headers go to the even sections
    // and footers to the odd ones, so a table mixes sections of both kinds; a height of 0 means
    // the section has none.
    class Source : public TableViewDataSource, public TableViewDelegate {
    public:
        int numberOfSectionsInTableView(TableView*) override { return int(rows.size()); }
        int numberOfRowsInSection(TableView*, int s) override { return rows[size_t(s)]; }
        void cellForRowAtIndexPath(TableView*, const IndexPath& p, TableViewCell& c) override
        {
            c.text = QStringLiteral("%1.%2").arg(p.section).arg(p.row);
        }
        qreal heightForHeaderInSection(TableView*, int s) override { return headers && s % 2 == 0 ? 20 : 0; }
        qreal heightForFooterInSection(TableView*, int s) override { return footers && s % 2 == 1 ? 10 : 0; }
        std::vector<int> rows;
        bool headers = false;
        bool footers = false;
    } src;
    struct Case {
        std::vector<int> rows;
        bool headers, footers, tableHeader;
    };
    // The cases include no sections at all, sections without rows and empty sections at the start,
    // in the middle and at the end. For rows 0, 3, 0, 2, 0 with headers and footers there are 5
    // rows, headers on sections 0, 2 and 4 and footers on 1 and 3: 10 entries.
    const Case cases[] = {
        {{}, false, false, false},
        {{0, 0}, true, true, true},
        {{3}, false, false, false},
        {{0, 3, 0, 2, 0}, false, false, false},
        {{0, 3, 0, 2, 0}, true, true, false},
        {{2, 0, 0, 4}, true, false, true},
        {{1, 0, 5}, false, true, true},
    };
    for (const Case& c : cases) {
        TableView table;
        table.resize(390, 600);
        src.rows = c.rows;
        src.headers = c.headers;
        src.footers = c.footers;
        table.setDataSource(&src);
        table.setTableDelegate(&src);
        if (c.tableHeader)
            table.setTableHeaderView(new QLabel(QStringLiteral("top")));
        const QString what = QStringLiteral("rows %1 headers %2 footers %3 top %4")
                                 .arg(QString::number(c.rows.size()))
                                 .arg(int(c.headers))
                                 .arg(int(c.footers))
                                 .arg(int(c.tableHeader));
        ASSERT_EQ(table.numberOfSections(), int(c.rows.size())) << what.toStdString();
        // The table's header view takes entry 0 if there is one. lastEntry then starts at 0, or at
        // -1 without it, so the first row must lie beyond the header view.
        int entries = c.tableHeader ? 1 : 0;
        int lastEntry = entries - 1;
        for (int s = 0; s < int(c.rows.size()); ++s) {
            // Adds this section's rows and, as 0 or 1 each, its header and footer. After the loop
            // the sum must equal the model's row count.
            entries += c.rows[size_t(s)] + (c.headers && s % 2 == 0) + (c.footers && s % 2 == 1);
            EXPECT_EQ(table.numberOfRowsInSection(s), c.rows[size_t(s)]) << what.toStdString();
            for (int r = 0; r < c.rows[size_t(s)]; ++r) {
                const QModelIndex i = table.modelIndexForIndexPath({s, r});
                ASSERT_TRUE(i.isValid()) << what.toStdString() << " " << s << "." << r;
                // Strictly growing entries mean that no two rows share one and that they keep
                // their order across sections.
                EXPECT_GT(i.row(), lastEntry) << what.toStdString();
                lastEntry = i.row();
                EXPECT_EQ(table.indexPathForModelIndex(i), (IndexPath{s, r})) << what.toStdString();
                EXPECT_EQ(table.model()->data(i).toString(), QStringLiteral("%1.%2").arg(s).arg(r));
            }
            // One past the last row is no row, also where the next entry is a footer or another
            // section's header. In an empty section this already holds for row 0.
            EXPECT_FALSE(table.modelIndexForIndexPath({s, c.rows[size_t(s)]}).isValid()) << what.toStdString();
        }
        ASSERT_EQ(table.model()->rowCount(), entries) << what.toStdString();
        int rowEntries = 0;
        // The reverse count: of all entries, those that map back to a valid path must be exactly
        // as many as the rows, so headers and footers map to none.
        for (int e = 0; e < entries; ++e)
            rowEntries += table.indexPathForModelIndex(table.model()->index(e, 0)).isValid();
        EXPECT_EQ(rowEntries, std::accumulate(c.rows.begin(), c.rows.end(), 0)) << what.toStdString();
        EXPECT_FALSE(table.modelIndexForIndexPath({int(c.rows.size()), 0}).isValid());
        EXPECT_FALSE(table.modelIndexForIndexPath({-1, 0}).isValid());
    }
}

// Rows the delegate calls one height are laid out asking the height once
// per layout, among headers and footers of other heights; a reload takes a
// new height.
TEST_F(ScreensTest, RowsOfOneHeightAreLaidOutAskingOnce)
{
    class Source : public TableViewDataSource, public TableViewDelegate {
    public:
        int numberOfSectionsInTableView(TableView*) override { return 2; }
        int numberOfRowsInSection(TableView*, int s) override { return s == 0 ? 3 : 20000; }
        void cellForRowAtIndexPath(TableView*, const IndexPath&, TableViewCell&) override {}
        qreal heightForHeaderInSection(TableView*, int) override { return 30; }
        qreal heightForFooterInSection(TableView*, int) override { return 10; }
        // Counts its calls; the test is about how often the layout asks, not only about the
        // heights it gets.
        qreal heightForRowAtIndexPath(TableView*, const IndexPath&) override
        {
            ++asked;
            return height;
        }
        // The promise that lets the table ask for one row and use the answer for all 20003.
        bool rowsHaveOneHeight(TableView*) override { return true; }
        int asked = 0;
        qreal height = 50;
    } src;
    TableView table;
    table.resize(390, 600);
    table.setDataSource(&src);
    table.setTableDelegate(&src);
    table.show();
    for (const qreal height : {50.0, 64.0}) {
        src.height = height;
        table.reloadData();
        // Reset after the reload, so that only the questions of the layout that follows are
        // counted.
        src.asked = 0;
        table.doItemsLayout();
        // A bound instead of an exact count leaves the table some freedom, yet is far below the
        // 20003 calls that asking for each row would take.
        EXPECT_LT(src.asked, 100) << height;
        const int h = int(height);
        EXPECT_EQ(table.rectForRowAtIndexPath({0, 2}).height(), h);
        // From the last row of section 0 to the first of section 1 lie that row, a footer of 10
        // and a header of 30: 90 for rows of 50, and 104 for rows of 64.
        EXPECT_EQ(table.rectForRowAtIndexPath({1, 0}).top() - table.rectForRowAtIndexPath({0, 2}).top(),
                  h + 10 + 30);
        // Far down the list the position must still be exact: an error of a fraction of a pixel
        // per row would add up over 19999 rows.
        EXPECT_EQ(table.rectForRowAtIndexPath({1, 19999}).top() - table.rectForRowAtIndexPath({1, 0}).top(),
                  19999 * h);
    }
}

// Rows of one height are placed without the list view laying them out one
// by one: the same table laid out by the list view (rows not said to be of
// one height) puts every entry in the same place, and both answer points,
// scrolling, clicks and the arrow keys alike (over a table header, titled
// headers, footers and an empty section).
TEST_F(ScreensTest, RowsOfOneHeightLieWhereTheListViewLaysThemOut)
{
    // Sections of 40, 47, 0 and 61 rows, with some headers and footers titled and others not. Two
    // instances that differ only in oneHeight feed the two tables compared below.
    class Source : public TableViewDataSource, public TableViewDelegate {
    public:
        int numberOfSectionsInTableView(TableView*) override { return 4; }
        int numberOfRowsInSection(TableView*, int s) override { return s == 2 ? 0 : 40 + 7 * s; }
        void cellForRowAtIndexPath(TableView*, const IndexPath&, TableViewCell&) override {}
        QString titleForHeaderInSection(TableView*, int s) override { return s == 1 ? QString() : QStringLiteral("H"); }
        // The fractional 17.5, like the row height of 43.6, makes rounding matter: both ways of
        // placing the entries have to round alike, or they drift apart.
        qreal heightForFooterInSection(TableView*, int s) override { return s == 0 ? 17.5 : -1; }
        QString titleForFooterInSection(TableView*, int s) override { return s == 0 ? QStringLiteral("F") : QString(); }
        qreal heightForRowAtIndexPath(TableView*, const IndexPath&) override { return 43.6; }
        bool rowsHaveOneHeight(TableView*) override { return oneHeight; }
        bool oneHeight = true;
    };
    Source placedSource;
    Source laidSource;
    laidSource.oneHeight = false;
    TableView placed(TableView::Style::Grouped);
    TableView laid(TableView::Style::Grouped);
    // Both tables get the same header size, window size and content in the same order, so the way
    // the rows are placed is the only difference left.
    for (auto [table, src] : {std::pair<TableView*, Source*>{&placed, &placedSource}, {&laid, &laidSource}}) {
        auto* header = new QWidget;
        header->resize(10, 55);
        table->setTableHeaderView(header);
        table->resize(390, 600);
        table->setDataSource(src);
        table->setTableDelegate(src);
        table->show();
    }
    QApplication::processEvents();
    EXPECT_EQ(placed.contentHeight(), laid.contentHeight());
    const int entries = laid.model()->rowCount();
    ASSERT_EQ(placed.model()->rowCount(), entries);
    // Stops at the first entry that differs and names it, since one wrong height would shift all
    // the entries after it.
    for (int e = 0; e < entries; ++e)
        ASSERT_EQ(placed.visualRect(placed.model()->index(e, 0)), laid.visualRect(laid.model()->index(e, 0))) << e;
    // The very last row, the last of the first section, one in the middle and the first of all,
    // visited in an order that scrolls both up and down.
    for (const IndexPath path : {IndexPath{3, 60}, IndexPath{0, 39}, IndexPath{1, 20}, IndexPath{0, 0}}) {
        for (TableView* table : {&placed, &laid}) {
            table->scrollToRowAtIndexPath(path);
            const QRect r = table->rectForRowAtIndexPath(path);
            ASSERT_TRUE(table->viewport()->rect().contains(r.center())) << path.section << "." << path.row;
            // Place and path must be inverse to each other: the middle of the row's rectangle
            // leads back to the same row.
            EXPECT_EQ(table->indexPathForRowAtPoint(r.center()), path);
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, r.center());
            EXPECT_EQ(table->indexPathForSelectedRow(), path);
        }
        EXPECT_EQ(placed.contentOffset(), laid.contentOffset());
    }
    // The arrow and paging keys go to the same rows: Down from a
    // section's last row passes its footer and the next section's header.
    for (TableView* table : {&placed, &laid}) {
        table->setFocus();
        // Row 39 is the last of section 0, so the first Down has a footer and a header to pass
        // before the next row.
        table->setCurrentIndex(table->modelIndexForIndexPath({0, 39}));
    }
    // The run includes both ends: Up and Page Up straight after Home have nowhere to go. The
    // tables are compared with each other after each key, so the list view's own behaviour is the
    // measure and no row numbers are written down.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home, Qt::Key_Up, Qt::Key_PageUp,
                              Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_Down}) {
        for (TableView* table : {&placed, &laid})
            QTest::keyClick(table, key);
        EXPECT_EQ(placed.indexPathForModelIndex(placed.currentIndex()), laid.indexPathForModelIndex(laid.currentIndex()))
            << key;
        EXPECT_EQ(placed.contentOffset(), laid.contentOffset()) << key;
    }
}

// Rows of one height keep their layout through a reload that leaves every
// entry and height as it was, and through a change of width (a million rows
// take the list view tens of milliseconds to lay out): the rows show what
// the data source gives now and take the new width, the footer's new view
// takes the old one's place, the selection stays. A new row count or
// height lays the rows out again.
TEST_F(ScreensTest, RowsOfOneHeightKeepTheirLayoutWhileTheirShapeHolds)
{
    // Puts the generation into the cell texts and the footer, so that stale content can be
    // recognised after a reload whose row count and heights have not changed.
    class Source : public TableViewDataSource, public TableViewDelegate {
    public:
        int numberOfSectionsInTableView(TableView*) override { return 1; }
        int numberOfRowsInSection(TableView*, int) override { return rows; }
        void cellForRowAtIndexPath(TableView*, const IndexPath& p, TableViewCell& c) override
        {
            c.text = QStringLiteral("%1.%2").arg(generation).arg(p.row);
        }
        qreal heightForRowAtIndexPath(TableView*, const IndexPath&) override { return height; }
        bool rowsHaveOneHeight(TableView*) override { return true; }
        qreal heightForFooterInSection(TableView*, int) override { return 60; }
        // Makes a new label at each call; the QPointer follows the latest, while the test keeps
        // its own pointer to the one before.
        QWidget* viewForFooterInSection(TableView*, int) override
        {
            footer = new QLabel(QString::number(generation));
            return footer;
        }
        int rows = 3000;
        qreal height = 40;
        int generation = 0;
        QPointer<QWidget> footer;
    } src;
    // Counts the full layouts by overriding the list view's entry point for them, which is how the
    // test sees that a reload did without one.
    class Table : public TableView {
    public:
        void doItemsLayout() override
        {
            ++layouts;
            TableView::doItemsLayout();
        }
        int layouts = 0;
    } table;
    table.resize(390, 600);
    table.setDataSource(&src);
    table.setTableDelegate(&src);
    table.show();
    QApplication::processEvents();
    // Posted events run first, then the deferred deletes, which processEvents alone does not carry
    // out for objects released at this level, then whatever those deletes posted.
    const auto settle = [] {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    };
    // The footer's place in the viewport, or -1,-1 when there is no footer. That point is not
    // inside the viewport, so the check below would fail on it.
    const auto footerAt = [&table, &src] {
        return src.footer ? src.footer->mapTo(table.viewport(), QPoint(0, 0)) : QPoint(-1, -1);
    };
    table.selectRowAtIndexPath({0, 3});
    // The end of the list: 3000 rows of 40 and a footer of 60 make 120060, less the table's height
    // of 600 gives 119460. Only there is the footer in view.
    table.setContentOffset(QPointF(0, 40.0 * 3000 + 60 - 600));
    settle();
    const QPoint footerPlace = footerAt();
    ASSERT_TRUE(table.viewport()->rect().contains(footerPlace)) << footerPlace.y();
    const qreal content = table.contentHeight();
    EXPECT_EQ(content, 40.0 * 3000 + 60);

    // The count after the first layout has settled; the steps that keep the table's shape are held
    // against it.
    const int laidOut = table.layouts;
    const QPointer<QWidget> oldFooter = src.footer;
    src.generation = 1;
    table.reloadData();
    settle();
    EXPECT_EQ(table.layouts, laidOut);
    // The text "1.5" is generation 1, row 5: the new content is served although the layout was
    // kept.
    EXPECT_EQ(table.model()->data(table.modelIndexForIndexPath({0, 5})).toString(), QStringLiteral("1.5"));
    // The replaced footer must be gone and not merely covered, or each reload would leave one more
    // widget behind.
    EXPECT_TRUE(oldFooter.isNull());
    ASSERT_TRUE(src.footer);
    EXPECT_TRUE(src.footer->isVisible());
    EXPECT_EQ(footerAt(), footerPlace);
    EXPECT_EQ(table.indexPathForSelectedRow(), (IndexPath{0, 3}));

    // A gutter of 40 narrows the rows and 0 widens them again, so both directions of a width
    // change are covered.
    for (const int gutter : {40, 0}) {
        table.setRightGutter(gutter);
        settle();
        EXPECT_EQ(table.layouts, laidOut) << gutter;
        // The very last row is asked, as it would show it if only the rows in view had taken the
        // new width.
        EXPECT_EQ(table.rectForRowAtIndexPath({0, 2999}).width(), table.viewport()->width()) << gutter;
        EXPECT_EQ(table.horizontalScrollBar()->maximum(), 0) << gutter;
        EXPECT_EQ(table.contentHeight(), content) << gutter;
    }

    // The first pair changes only the row count and the second only the height. The content
    // becomes 2000 * 40 + 60 = 80060 and then 100060.
    for (const auto& [rows, height] : {std::pair{2000, 40.0}, std::pair{2000, 50.0}}) {
        src.rows = rows;
        src.height = height;
        table.reloadData();
        settle();
        EXPECT_GT(table.layouts, laidOut) << height;
        EXPECT_EQ(table.contentHeight(), height * rows + 60) << height;
        EXPECT_EQ(table.rectForRowAtIndexPath({0, 3}).height(), int(height));
    }
}

// A delegate may ask for a header lower than its title (the phone's grouped
// lists ask for 16): the header grows so the title shows whole, in Latin
// and in Chinese.
TEST_F(ScreensTest, ATitledHeaderShowsItsTitleWhole)
{
    class Source : public TableViewDataSource, public TableViewDelegate {
    public:
        int numberOfSectionsInTableView(TableView*) override { return 1; }
        int numberOfRowsInSection(TableView*, int) override { return 1; }
        void cellForRowAtIndexPath(TableView*, const IndexPath&, TableViewCell&) override {}
        QString titleForHeaderInSection(TableView*, int) override { return title; }
        // Too low for a line of text on purpose; the table has to overrule it.
        qreal heightForHeaderInSection(TableView*, int) override { return 16; }
        QString title;
    } src;
    for (const char* title : {"Nearby", "\u9644\u8fd1\u8fde\u63a5"}) {
        src.title = QString::fromUtf8(title);
        SCOPED_TRACE(title);
        TableView table(TableView::Style::Grouped);
        table.resize(390, 200);
        table.setDataSource(&src);
        table.setTableDelegate(&src);
        table.show();
        QApplication::processEvents();
        // The check works on drawn pixels, because a title cut off by its header has the right
        // text and geometry and only looks wrong.
        const QImage shot = table.viewport()->grab().toImage();
        const int rowTop = table.rectForRowAtIndexPath({0, 0}).top();
        ASSERT_GT(rowTop, 0);
        // Taken from the top right corner, where no title is: the search for ink below covers only
        // the left half.
        const QColor back = shot.pixelColor(shot.width() - 2, 0);
        int firstInk = -1;
        // Searches the header from the top, row by row, and ends at the first row of pixels with
        // ink.
        for (int y = 0; y < rowTop && firstInk < 0; ++y)
            for (int x = 0; x < shot.width() / 2; ++x) {
                const QColor c = shot.pixelColor(x, y);
                // The three channel differences are added up, so faint smoothing at the edges of
                // letters does not count. On a background of 240 in each channel, a grey of 220
                // gives 60 and is passed over; one of 200 gives 120 and is ink.
                if (std::abs(c.red() - back.red()) + std::abs(c.green() - back.green())
                        + std::abs(c.blue() - back.blue()) > 90) {
                    firstInk = y;
                    break;
                }
            }
        ASSERT_GE(firstInk, 0) << "no title drawn";
        // Ink on the top line means the title was cut there.
        EXPECT_GT(firstInk, 0);
    }
}

// While editing, each click toggles its row: a delegate that keeps its own
// ticks (and lets the row go at once) and one that follows the table's
// selection both see one call per click.
TEST_F(ScreensTest, EditingTableClickTogglesTheClickedRow)
{
    // Keeps ticks in one of two ways, and both must end with the same set. It either toggles its
    // own set at each selection, or adds on select and removes on deselect as the table reports
    // them.
    class Source : public TableViewDataSource, public TableViewDelegate {
    public:
        int numberOfRowsInSection(TableView*, int) override { return 6; }
        void cellForRowAtIndexPath(TableView*, const IndexPath& p, TableViewCell& c) override
        {
            c.text = QString::number(p.row);
        }
        void didSelectRowAtIndexPath(TableView* t, const IndexPath& p) override
        {
            if (!ownTicks) {
                ticked.insert(p.row);
                return;
            }
            if (!ticked.remove(p.row))
                ticked.insert(p.row);
            // Letting the row go at once means the next click on it is a selection again and not a
            // deselection. This relies on a deselect from code not calling
            // didDeselectRowAtIndexPath, which would remove the tick just set.
            t->deselectRowAtIndexPath(p);
        }
        void didDeselectRowAtIndexPath(TableView*, const IndexPath& p) override { ticked.remove(p.row); }
        bool ownTicks = false;
        QSet<int> ticked;
    };
    const struct {
        bool ownTicks;
        int x; // where the row is clicked: its check mark or its text
    } cases[] = {{true, 12}, {true, 200}, {false, 12}, {false, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.ownTicks ? "own ticks" : "table selection") << " at x " << c.x);
        Source src;
        src.ownTicks = c.ownTicks;
        TableView table;
        table.setRowHeight(50);
        table.resize(300, 400);
        table.setDataSource(&src);
        table.setTableDelegate(&src);
        table.setEditing(true);
        table.show();
        QApplication::processEvents();
        // The height comes from the row and the distance from the left from the case, so both the
        // check mark at 12 and the text at 200 are tried.
        const auto click = [&](int row) {
            const QRect r = table.rectForRowAtIndexPath({0, row});
            QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(c.x, r.center().y()));
        };
        // Clicks on 1, 4, 1, 4 give {1}, {1, 4}, {4} and the empty set. Two ticks at once show
        // that editing allows several rows; a click reported twice would undo itself and fail the
        // first check.
        click(1);
        EXPECT_EQ(src.ticked, (QSet<int>{1}));
        click(4);
        EXPECT_EQ(src.ticked, (QSet<int>{1, 4}));
        click(1);
        EXPECT_EQ(src.ticked, (QSet<int>{4}));
        click(4);
        EXPECT_TRUE(src.ticked.isEmpty());
    }
}

TEST_F(ScreensTest, TableHeaderViewOutlivesAReload)
{
    class Source : public TableViewDataSource {
    public:
        int numberOfRowsInSection(TableView*, int) override { return 3; }
        void cellForRowAtIndexPath(TableView*, const IndexPath& p, TableViewCell& c) override { c.text = QString::number(p.row); }
    } src;
    TableView table;
    table.resize(390, 600);
    table.setDataSource(&src);
    auto* header = new QWidget;
    header->resize(390, 50);
    table.setTableHeaderView(header);
    table.show();
    // The caller's header view is passed in once and not asked for again, so the table could not
    // get another if a reload deleted it.
    QPointer<QWidget> kept(header);
    for (int i = 0; i < 2; ++i) {
        table.reloadData();
        // A header released with deleteLater would still look alive at this point; carrying out
        // deferred deletes brings such a loss to light.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isVisible());
    EXPECT_EQ(table.rectForRowAtIndexPath({0, 0}).top(), 50) << "the rows still start under it";
}

namespace {
// Five rows (or more) a to e whose row 4 may not move; each move reloads.
class MovableRows : public TableViewDataSource {
public:
    int numberOfRowsInSection(TableView*, int) override { return int(rows.size()); }
    void cellForRowAtIndexPath(TableView*, const IndexPath& p, TableViewCell& c) override { c.text = rows[p.row]; }
    // Bound to the position and not to the content: whichever row is at index 4 cannot be picked
    // up, though others may be dropped there.
    bool canMoveRowAtIndexPath(TableView*, const IndexPath& p) override { return p.row != 4; }
    // The list is changed before the reload, which reads it again. QStringList::move takes the
    // final index, so moving 0 to 2 turns abcde into bcade.
    void moveRowAtIndexPath(TableView* t, const IndexPath& from, const IndexPath& to) override
    {
        rows.move(from.row, to.row);
        ++moves;
        t->reloadData();
    }
    QStringList rows;
    int moves = 0;
};

// Delivers one mouse event directly, with held as the buttons down after it: the left one for a
// press or a move, none for a release. Sending the steps singly lets a test look at the table in
// the middle of a drag.
void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
} // namespace

// While editing, a drag that starts on a row's grip moves the row; a drag
// that starts elsewhere on the row scrolls the list.
TEST_F(ScreensTest, EditingTableMovesARowDraggedByItsGripOnRelease)
{
    // The drag, where it starts, the order expected after it and whether the row should follow the
    // mouse meanwhile. For the first case the middle of a, near 25, goes to 135, past the middles
    // of b (75) and c (125) but not of d (175), so a lands third.
    const struct {
        int row;       // pressed
        int by;        // pixels moved down
        bool editing;
        bool onGrip;   // pressed on the grip, else on the row's text
        const char* expected;
        bool followsDuringDrag;
    } cases[] = {
        {0, 110, true, true, "bcade", true},    // past two middles
        {3, -400, true, true, "dabce", true},   // above the first row: first place
        {1, 800, true, true, "acdeb", true},    // below the last row: last place
        {2, 6, true, true, "abcde", false},     // a tap, no move
        {0, 110, true, false, "abcde", false},  // off the grip: the list scrolls
        {4, -100, true, true, "abcde", false},  // a row that may not move has no grip
        {0, 110, false, true, "abcde", false},  // not editing: the list scrolls
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << " by " << c.by << (c.editing ? " editing" : "")
                                        << (c.onGrip ? " on the grip" : " on the text"));
        MovableRows src;
        src.rows = QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                               QStringLiteral("e")};
        TableView table;
        table.setRowHeight(50);
        table.resize(300, 400);
        table.setDataSource(&src);
        table.setEditing(c.editing);
        table.show();
        QApplication::processEvents();
        QWidget* vp = table.viewport();
        const QRect pressed = table.rectForRowAtIndexPath({0, c.row});
        const QRect grip = table.moveHandleRectForRowAtIndexPath({0, c.row});
        // A row has a grip only while editing and only if the data source lets it move, which
        // excludes row 4.
        EXPECT_EQ(grip.isEmpty(), !c.editing || c.row == 4);
        if (!grip.isEmpty()) {
            EXPECT_EQ(grip.right(), pressed.right()) << "the grip is at the row's right end";
        }
        // Worked out from the row and not from the grip's rectangle, so the cases without a grip
        // press the place where one would be.
        const QPoint start = c.onGrip ? QPoint(pressed.right() - 20, pressed.center().y()) : QPoint(60, pressed.center().y());
        sendMouse(vp, QEvent::MouseButtonPress, start, Qt::LeftButton);
        // Four partial moves, as a real drag comes in pieces: 110 is sent as 27, 55, 82 and 110.
        // The 6 pixels of the tap case stay too short to start a move.
        for (int step = 1; step <= 4; ++step)
            sendMouse(vp, QEvent::MouseMove, start + QPoint(0, c.by * step / 4), Qt::LeftButton);
        EXPECT_EQ(table.movingRow().isValid(), c.followsDuringDrag);
        if (c.followsDuringDrag) {
            // The row's picture is under the mouse, kept in the list's view.
            auto* ghost = vp->findChild<QLabel*>();
            ASSERT_TRUE(ghost && ghost->isVisible());
            // The picture moves with the mouse but stays at least half a row, 25 pixels, inside
            // the viewport. Row 3 moved by -400 would be at 150 - 400 = -250 and is held at -25;
            // row 1 moved by 800 is held at the lower limit.
            EXPECT_EQ(ghost->y(), qBound(-25, pressed.top() + c.by, vp->height() - 25));
        }
        sendMouse(vp, QEvent::MouseButtonRelease, start + QPoint(0, c.by), Qt::NoButton);
        EXPECT_EQ(src.rows.join(QString()), QString::fromLatin1(c.expected));
        // The data source is told once, on release, and not at each step; a drag that ends where
        // it began or moves no row tells it nothing.
        EXPECT_EQ(src.moves, QString::fromLatin1(c.expected) == QLatin1String("abcde") ? 0 : 1);
        EXPECT_FALSE(table.movingRow().isValid());
        // The picture is removed on release itself, without waiting for the event loop.
        EXPECT_FALSE(vp->findChild<QLabel*>());
    }
}

// A row held at the bottom edge of a long list scrolls the list until its
// end comes, and lands last; held at the top edge, back to the first place.
TEST_F(ScreensTest, ARowHeldAtAnEdgeScrollsTheListUnderIt)
{
    MovableRows src;
    for (int i = 0; i < 40; ++i)
        src.rows << QStringLiteral("r%1").arg(i);
    TableView table;
    table.setRowHeight(50);
    table.resize(300, 400);
    table.setDataSource(&src);
    table.setEditing(true);
    table.show();
    QApplication::processEvents();
    QWidget* vp = table.viewport();
    QScrollBar* bar = table.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    const QRect grip = table.moveHandleRectForRowAtIndexPath({0, 0});
    sendMouse(vp, QEvent::MouseButtonPress, grip.center(), Qt::LeftButton);
    // Five pixels above the lower edge: inside the viewport, yet close enough to make the list
    // scroll.
    const QPoint edge(grip.center().x(), vp->height() - 5);
    for (int step = 1; step <= 4; ++step)
        sendMouse(vp, QEvent::MouseMove, grip.center() + (edge - grip.center()) * step / 4, Qt::LeftButton);
    ASSERT_TRUE(table.movingRow().isValid());
    // Held still: the list goes on scrolling to its end, the row's picture
    // staying under the mouse.
    EXPECT_TRUE(testsupport::waitFor([&] { return bar->value() == bar->maximum(); }));
    auto* ghost = vp->findChild<QLabel*>();
    ASSERT_TRUE(ghost);
    // The first row's top was at 0 when it was pressed, so the picture's place equals the distance
    // the mouse has moved. The scrolling underneath must not carry it along.
    EXPECT_EQ(ghost->y(), edge.y() - grip.center().y()) << "pressed at the grip's middle of the first row";
    sendMouse(vp, QEvent::MouseButtonRelease, edge, Qt::NoButton);
    EXPECT_EQ(src.rows.last(), "r0");
    EXPECT_EQ(src.moves, 1);

    // From the end back up: the last row, held at the top edge.
    const QRect last = table.moveHandleRectForRowAtIndexPath({0, 39});
    // The list must still be at its end after the drop and its reload, or the last row would be
    // out of view and could not be pressed.
    ASSERT_TRUE(vp->rect().contains(last.center()));
    sendMouse(vp, QEvent::MouseButtonPress, last.center(), Qt::LeftButton);
    // Outside the viewport, as when the pointer leaves the list while the button is held; the
    // scrolling must go on there too.
    const QPoint top(last.center().x(), -30); // past the edge
    for (int step = 1; step <= 4; ++step)
        sendMouse(vp, QEvent::MouseMove, last.center() + (top - last.center()) * step / 4, Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitFor([&] { return bar->value() == 0; }));
    sendMouse(vp, QEvent::MouseButtonRelease, top, Qt::NoButton);
    EXPECT_EQ(src.rows.first(), "r0");
    EXPECT_EQ(src.moves, 2);
}

// A title view gives way to the bar's buttons in a narrow bar, grows back
// to the size it asked for in a wide one, and is placed again when its owner
// resizes it.
TEST(NavigationBarTest, ATitleViewNarrowsWithTheBarAndGrowsBack)
{
    QWidget host;
    host.resize(800, 100);
    // A child of host, which deletes it; the reference only saves writing a pointer.
    NavigationBar& bar = *new NavigationBar(&host);
    bar.resize(400, NavigationBar::kHeight);
    auto* item = new NavigationItem(&bar);
    auto* side = new QWidget;
    side->setFixedSize(100, 30);
    auto* sideItem = new BarButtonItem(item);
    sideItem->setCustomView(side);
    item->setLeftBarButtonItem(sideItem);
    auto* title = new QWidget;
    // Wider than the 160 it asks for now, so the later request for 190 is within what the title
    // allows.
    title->setMaximumWidth(200);
    title->resize(160, 30);
    item->setTitleView(title);
    bar.setItems({item});
    host.show();
    const auto clear = [&] { return !title->geometry().intersects(side->geometry()); };
    EXPECT_EQ(title->width(), 160);

    struct Step {
        int barWidth;
        // What the title should get: the room left beside the button, but no more than the 160 it
        // asked for. A bar of 200 leaves 200 - 8 - 100 - 6 - 8 = 78 and one of 180 leaves 58; at
        // 400 and 600 the title is back at 160.
        int titleWidth;
    } steps[] = {{200, 200 - 8 - 100 - 6 - 8}, {400, 160}, {180, 180 - 8 - 100 - 6 - 8}, {600, 160}};
    for (const Step& step : steps) {
        bar.resize(step.barWidth, NavigationBar::kHeight);
        EXPECT_EQ(title->width(), step.titleWidth) << step.barWidth;
        EXPECT_TRUE(clear()) << step.barWidth;
    }
    bar.resize(200, NavigationBar::kHeight);
    // Resized by its owner while the bar is narrow: the new wish is 190, but the title is cut to
    // 78 again before the call returns. The wish is kept apart from the width given, so the wide
    // bar below can grant 190.
    title->resize(190, 30);
    EXPECT_EQ(title->width(), 200 - 8 - 100 - 6 - 8);
    EXPECT_TRUE(clear());
    bar.resize(600, NavigationBar::kHeight);
    EXPECT_EQ(title->width(), 190);

    // With buttons on both sides, a title that cannot shrink to the room
    // between them stays off them, and comes back in a wider bar.
    auto* other = new QWidget;
    other->setFixedSize(100, 30);
    auto* otherItem = new BarButtonItem(item);
    otherItem->setCustomView(other);
    item->setRightBarButtonItem(otherItem);
    title->setMinimumWidth(60);
    // Set again so that the bar takes in the right button, which was added to the item after the
    // first call.
    bar.setItems({item});
    // A hidden title covers nothing, so hiding it is an accepted way to stay off the buttons.
    const auto clearOfBoth = [&] {
        return title->isHidden()
            || (!title->geometry().intersects(side->geometry()) && !title->geometry().intersects(other->geometry()));
    };
    for (int width : {400, 300, 290, 240, 180, 600}) {
        bar.resize(width, NavigationBar::kHeight);
        // The space left between two buttons of 100. With the 8 and 6 of the sums above as margin
        // and gap it is the width less 228: 72 at 300 and 62 at 290, which still fit the minimum
        // of 60, but 12 at 240 and less than nothing at 180, where the title must hide.
        const int room = width - 2 * NavigationBar::kMargin - 2 * (100 + NavigationBar::kItemGap);
        EXPECT_TRUE(clearOfBoth()) << width;
        EXPECT_EQ(title->isHidden(), room < 60) << width;
    }
    // After being narrowed and hidden, the title comes back at the width its owner last asked for.
    EXPECT_EQ(title->width(), 190);
}

TEST(LabelTest, ShowsMarkupAsPlainText)
{
    Label label;
    label.setText(QStringLiteral("<b>x</b>"));
    label.resize(200, 30);
    // The text is measured (and drawn) as the literal characters.
    QFontMetricsF fm(label.font());
    // Taken as markup, the text would measure only a bold x. The width of all eight characters
    // shows that the tags are kept as text.
    EXPECT_DOUBLE_EQ(label.textSize().width(), fm.horizontalAdvance(QStringLiteral("<b>x</b>")));
}

} // namespace
