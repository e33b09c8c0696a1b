// The alert card: layout, the dismissals and their order, the exit tilt and
// the countdown driven by a hand-cranked ticker.
#include "appearance/DXAlertView.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/ViewController.h"
#include "tests/appearance/WidgetScreen.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Ticks only when the test says so; keeps the last tick callback so a late
// tick (one already on its way when the timer stopped) can be delivered.
struct ManualClock {
    // Kept after stop, so a test can call it directly to deliver a late tick that advance would
    // hold back.
    std::function<void()> tick;
    bool active = false;
    int stops = 0;
    // An ordinary tick, which arrives only while the countdown is running.
    void advance()
    {
        if (active)
            tick();
    }
};

// The factory hands this ticker over in a unique_ptr, so its state lives in the fixture's
// ManualClock, where a test can still reach it once the card and its ticker are gone.
class ManualTicker : public DXAlertView::Ticker {
public:
    explicit ManualTicker(ManualClock* clock) : m_Clock(clock) {}
    void start(int ms, std::function<void()> tick) override
    {
        // One tick a second makes the wait time equal to the number of ticks: a wait of 5 ends on
        // the fifth.
        EXPECT_EQ(ms, 1000);
        m_Clock->tick = std::move(tick);
        m_Clock->active = true;
    }
    void stop() override
    {
        m_Clock->active = false;
        ++m_Clock->stops;
    }

private:
    ManualClock* m_Clock;
};

class AlertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DXAlertView::setTickerFactoryForTesting([this] { return std::make_unique<ManualTicker>(&clock); });
    }
    // The factory captures this fixture, so it must be cleared before the fixture is destroyed.
    void TearDown() override { DXAlertView::setTickerFactoryForTesting({}); }

    // Puts up a card whose blocks write their names to events, so a test can check which ran and
    // in what order. No caller deletes the card: it frees itself through a deferred delete after
    // dismissal, which is why tests watch it with a QPointer.
    DXAlertView* shown(const QString& left, bool animated = true, int wait = 0)
    {
        auto* card = new DXAlertView(QStringLiteral("Title"), QStringLiteral("Message"), left, QStringLiteral("OK"),
                                     animated, wait);
        card->show();
        card->dismissBlock = [this] { events << "dismiss"; };
        card->leftBlock = [this] { events << "left"; };
        card->rightBlock = [this] { events << "right"; };
        return card;
    }

    WidgetScreen screen;
    ManualClock clock;
    QStringList events;
};

TEST_F(AlertTest, ButtonsLayOutForOneOrTwoTitles)
{
    DXAlertView two(QStringLiteral("T"), QStringLiteral("Short"), QStringLiteral("Cancel"), QStringLiteral("OK"));
    ASSERT_NE(two.leftBtn(), nullptr);
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the real edge
    // before the gap of 20.
    const int y = two.alertContentLabel()->geometry().bottom() + 1 + 20;
    EXPECT_EQ(two.leftBtn()->geometry(), QRect(28, y, 107, 40));
    // The pair is centred on the 280 wide card: 28 + 107 + 10 + 107 + 28 = 280.
    EXPECT_EQ(two.rightBtn()->geometry(), QRect(145, y, 107, 40));
    EXPECT_EQ(two.maxHeight(), y + 40 + 10);
    EXPECT_EQ(two.size(), QSize(280, two.maxHeight()));

    DXAlertView one(QStringLiteral("T"), QStringLiteral("Short"), QString(), QStringLiteral("OK"));
    EXPECT_EQ(one.leftBtn(), nullptr);
    // A single button is wider and centred: (280 - 160) / 2 = 60.
    EXPECT_EQ(one.rightBtn()->geometry(), QRect(60, y, 160, 40));

    // A very long message is measured at most 360 high; the card follows it.
    DXAlertView tall(QStringLiteral("T"), QString(3000, QLatin1Char('w')).replace(QLatin1String("ww"), "w "),
                     QString(), QStringLiteral("OK"));
    EXPECT_EQ(tall.alertContentLabel()->height(), 360);
    // The text starts at 55, so the sum is 485: the text, the gap of 20, the button of 40 and the
    // margin of 10.
    EXPECT_EQ(tall.maxHeight(), 55 + 360 + 20 + 40 + 10);
}

TEST_F(AlertTest, ShowsCentredOverTheTopmostPresentedScreen)
{
    // With a second screen presented over the root, a card that simply used the root would end up
    // under the wrong parent.
    auto* top = new platform::ViewController;
    screen.root->presentViewController(top, false);
    QPointer<DXAlertView> card = shown(QString(), false);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->parentWidget(), top->view());
    const QSize host = top->view()->size();
    EXPECT_EQ(card->geometry().topLeft(), QPoint((host.width() - 280) / 2, (host.height() - card->maxHeight()) / 2));
    EXPECT_TRUE(card->isVisible());
    ASSERT_NE(card->backImageView(), nullptr);
    EXPECT_EQ(card->backImageView()->parentWidget(), top->view());
    EXPECT_EQ(card->backImageView()->geometry(), top->view()->rect());

    // Not animated: the close control removes it at once.
    QTest::mouseClick(card->closeBtn(), Qt::LeftButton);
    EXPECT_EQ(events, QStringList{"dismiss"});
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(card->backImageView(), nullptr);
    // The dismissed card is hidden at once but freed only when its deferred delete is delivered.
    // No event loop runs here to do that, so the test sends it by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(card);
    screen.root->dismissViewControllerAnimated(false);
}

TEST_F(AlertTest, EachWayOutRunsItsBlocksInOrderAndTiltsItsWay)
{
    // About 0.212; only the left button turns the card the negative way.
    const double tilt = 2.0 / (3 * M_PI);
    const struct {
        const char* how;
        QStringList blocks;
        double rotation;
    } cases[] = {
        {"left", {"dismiss", "left"}, -tilt},
        {"right", {"dismiss", "right"}, tilt},
        {"close", {"dismiss"}, tilt},
        {"dim", {"dismiss"}, tilt},
    };
    for (const auto& c : cases) {
        events.clear();
        QPointer<DXAlertView> card = shown(QStringLiteral("Cancel"));
        EXPECT_DOUBLE_EQ(card->rotation(), 0) << c.how; // the drop-in ends upright
        const QString how = QString::fromLatin1(c.how);
        if (how == "left")
            QTest::mouseClick(card->leftBtn(), Qt::LeftButton);
        else if (how == "right")
            QTest::mouseClick(card->rightBtn(), Qt::LeftButton);
        else if (how == "close")
            QTest::mouseClick(card->closeBtn(), Qt::LeftButton);
        else
            QTest::mouseClick(card->backImageView(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(events, c.blocks) << c.how;
        // The card must outlive the click that dismissed it, because its rotation and position are
        // read next.
        ASSERT_TRUE(card) << c.how;
        EXPECT_NEAR(card->rotation(), c.rotation, 1e-9) << c.how;
        EXPECT_GE(card->geometry().top(), 0) << c.how;
        EXPECT_EQ(card->backImageView(), nullptr) << c.how;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(card) << c.how;
    }
}

TEST_F(AlertTest, CountdownTicksDownAndDismissesOnceWithoutTheRightBlock)
{
    QPointer<DXAlertView> card = shown(QStringLiteral("Cancel"), true, 5);
    ASSERT_TRUE(clock.active);
    // The number appears only with the first tick, so a wait of 5 shows OK, then OK 4 down to OK
    // 1.
    EXPECT_EQ(card->rightBtn()->title(), QStringLiteral("OK"));
    for (int left = 4; left >= 1; --left) {
        clock.advance();
        EXPECT_EQ(card->rightBtn()->title(), QStringLiteral("OK %1").arg(left));
    }
    EXPECT_TRUE(events.isEmpty());
    clock.advance();
    EXPECT_EQ(card->rightBtn()->title(), QStringLiteral("OK 0"));
    // Running out counts as a dismissal and not as a press of the right button, so no "right" may
    // follow.
    EXPECT_EQ(events, QStringList{"dismiss"});
    EXPECT_FALSE(clock.active);
    EXPECT_FALSE(card->timerRunning());

    // A late tick neither counts further nor runs a block, before or after
    // the card is freed.
    clock.tick();
    EXPECT_EQ(card->rightBtn()->title(), QStringLiteral("OK 0"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(card);
    // The callback outlives the card, so it has to notice that the card is gone before touching
    // it.
    clock.tick();
    EXPECT_EQ(events, QStringList{"dismiss"});
}

TEST_F(AlertTest, DismissalStopsTheCountdown)
{
    QPointer<DXAlertView> card = shown(QStringLiteral("Cancel"), true, 3);
    clock.advance();
    QTest::mouseClick(card->leftBtn(), Qt::LeftButton);
    EXPECT_FALSE(clock.active);
    // Exactly one stop: the dismissal must not stop the ticker a second time on its way out.
    EXPECT_EQ(clock.stops, 1);
    clock.tick(); // already on its way
    // One tick of the wait of 3 left OK 2, and the late tick must not bring it to OK 1.
    EXPECT_EQ(card->rightBtn()->title(), QStringLiteral("OK 2"));
    EXPECT_EQ(events, (QStringList{"dismiss", "left"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(AlertTest, NoCountdownWithoutAWaitTime)
{
    // Zero and a negative wait both mean no countdown: the ticker is not started and the title
    // stays without a number.
    for (int wait : {0, -2}) {
        DXAlertView* card = shown(QString(), true, wait);
        EXPECT_FALSE(card->timerRunning());
        EXPECT_FALSE(clock.active);
        EXPECT_EQ(card->rightBtn()->title(), QStringLiteral("OK"));
        card->dismissAlert();
        // Frees this card before the next pass puts up another on the same screen.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
