// The clock page: the dot-matrix digits, the hands of the analogue clock,
// the ticking with a clock the test sets, and the digit colour setting.
#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/BarButtonItem.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tools/CClockController.h"
#include "tools/DDClockView.h"
#include "tools/DDDialView.h"
#include "tools/DDNeedleView.h"
#include "tools/MTIBulbView.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Writes each column byte as two hex digits with a space between, so a failed comparison shows
// which column differs.
QByteArray bulbHex(const QByteArray& columns)
{
    return columns.toHex(' ');
}

// The static drawnColumns() is checked without a widget first, as it needs just a text, a column
// count and an alignment. The view at the end then shows how many columns a given size yields.
TEST(MTIBulbView, TextBecomesColumnsOfBulbs)
{
    const struct {
        const char* text;
        // The width to fill, in columns. Text that is longer is cut at this count, even in the
        // middle of a glyph.
        int visible;
        int alignment;
        const char* columns;
    } cases[] = {
        // 4+1+4+1+1+1+4+1+4+1+1+1+4+1+4 = 33 columns.
        {"12:34:56", 33, 1,
         "00 00 7f 00 00 4f 49 49 71 00 24 00 41 49 49 7f 00 38 08 08 7f 00 24 00 79 49 49 4f 00 7f 49 49 4f"},
        // Too narrow: the last digits are cut.
        {"12:34:56", 12, -1, "00 00 7f 00 00 4f 49 49 71 00 24 00"},
        {"12:34:56", 6, 1, "00 00 7f 00 00 4f"},
        // Lower case looks like upper case; what has no glyph is "?".
        {"ab", 9, -1, "3f 48 48 3f 00 7f 49 49 36"},
        {"AB", 9, -1, "3f 48 48 3f 00 7f 49 49 36"},
        {"\xc3\xa9~`", 14, -1, "20 4d 48 30 00 20 4d 48 30 00 20 4d 48 30"},
        // Free columns: before (right), after (left), split (centre, the
        // odd one after), none (any other alignment).
        {"!", 4, 1, "00 00 00 7d"},
        {"!", 4, -1, "7d 00 00 00"},
        {"!", 4, 0, "00 7d 00 00"},
        {"!", 2, 0, "7d 00"},
        {"!", 4, 7, "7d"},
        {"", 2, 1, "00 00"},
        {"!", 0, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(bulbHex(MTIBulbView::drawnColumns(QString::fromUtf8(c.text), c.visible, c.alignment)),
                  QByteArray(c.columns));
    }
    // At 329 by 69 the scale is 1 and 33 columns fit. Doubling both sides keeps 33, since the
    // bulbs grow with the view, while one pixel less in width costs a whole column: a part of a
    // column does not count.
    MTIBulbView view;
    view.resize(329, 69);
    EXPECT_EQ(view.getScaleFactor(), 1.0);
    EXPECT_EQ(view.getVisibleCols(), 33);
    view.resize(658, 138);
    EXPECT_EQ(view.getVisibleCols(), 33);
    view.resize(328, 69);
    EXPECT_EQ(view.getVisibleCols(), 32);
}

// Each value is set twice. The second call with the same colour or text must stay silent, but
// alignmentChanged is expected for both calls, so its observers can't take the signal as proof of
// a new value.
TEST(MTIBulbView, SettersTellObserversOfChangesOnly)
{
    MTIBulbView view;
    QSignalSpy lit(&view, &MTIBulbView::litColorChanged);
    QSignalSpy text(&view, &MTIBulbView::textChanged);
    QSignalSpy alignment(&view, &MTIBulbView::alignmentChanged);
    view.setLitColor(Qt::red);
    view.setLitColor(Qt::red);
    view.setText(QStringLiteral("12"));
    view.setText(QStringLiteral("12"));
    view.setAlignment(1);
    view.setAlignment(1);
    EXPECT_EQ(lit.count(), 1);
    EXPECT_EQ(text.count(), 1);
    EXPECT_EQ(alignment.count(), 2);
    // Reads the colour by its property name, which goes through Qt's meta-object and so depends on
    // the declared name.
    EXPECT_EQ(view.property("litColor").value<QColor>(), QColor(Qt::red));
}

TEST(DDClockView, HandsPointAtTheTime)
{
    DDClockView clock;
    clock.resize(200, 200);
    clock.show();
    // Direct children come in stacking order, so the last one is painted on top: the second hand
    // must lie over the other parts.
    const QList<QWidget*> parts = clock.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts.last(), clock.viewOfSecondNeedle());
    const struct {
        QTime time;
        // Degrees clockwise from 12. At 3:30:15 the hour hand is at 3*30 + 30*0.5 + 15/120 =
        // 105.125, the minute hand at 30*6 + 15*0.1 = 181.5 and the second hand at 15*6 = 90.
        // Hours wrap at 12, so 15:00 gives 90 as well.
        float hour, minute, second;
    } cases[] = {
        {QTime(0, 0, 0), 0, 0, 0},
        {QTime(3, 30, 15), 105.125f, 181.5f, 90},
        {QTime(15, 0, 0), 90, 0, 0},
        {QTime(23, 59, 59), 359.99166f, 359.9f, 354},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time.toString().toStdString());
        clock.doIt(c.time);
        EXPECT_NEAR(clock.viewOfHourNeedle()->angle(), c.hour, 1e-3);
        EXPECT_NEAR(clock.viewOfMinuteNeedle()->angle(), c.minute, 1e-3);
        EXPECT_NEAR(clock.viewOfSecondNeedle()->angle(), c.second, 1e-3);
    }
    // At 90 degrees the tip of the second hand (r 90) points right.
    clock.viewOfSecondNeedle()->setAngle(90);
    const QPolygonF outline = clock.viewOfSecondNeedle()->outline();
    // The hand turns about (100, 100), the middle of the 200 by 200 clock. Its length of 90 is
    // split into 72 towards the tip and 18 behind the centre, so point 2 of the outline lies left
    // of it.
    EXPECT_NEAR(outline.at(0).x(), 100 + 72, 1e-9);
    EXPECT_NEAR(outline.at(0).y(), 100, 1e-9);
    EXPECT_NEAR(outline.at(2).x(), 100 - 18, 1e-9);
    EXPECT_EQ(clock.viewOfDial()->centreCircle(), QPointF(100, 100));
}

// Records the colour chooser the page opens.
struct ColourChooserRecord {
    // Not owned: it points at the open clock page and is usable just as long as that page lives.
    CChooseColorControllerDelegate* delegate = nullptr;
    QColor start;
};

// Opens the clock through the screen registry. The registry and CGlobals outlive a single test, so
// SetUp puts in known values and TearDown takes the hooks out again.
class ClockPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The colour test leaves another colour in the globals, so each test starts from green
        // again.
        CGlobals::getGlobals()->setClockWordColor(QColor::fromRgbF(0, 1, 0), false);
        CScreenRegistry::pages().clockPage = [] { return CClockController::createClockController(); };
        screen = std::make_unique<testsupport::ScreenWindow>();
    }
    void TearDown() override
    {
        // The window goes before the hooks are cleared. Clearing chooseColor matters because the
        // colour test's hook refers to a local variable of that test, which is gone by now.
        screen.reset();
        CScreenRegistry::pages().clockPage = nullptr;
        CScreenRegistry::pages().chooseColor = nullptr;
    }
    // Shows the page and waits until it is on screen and the transition is over. A timeout is
    // recorded as a failure but does not stop the test, since ASSERT macros can't be used in a
    // function that returns a value; callers must check for null.
    CClockController* open()
    {
        CUseOpForPubFuncs::showClockController(screen->root);
        CClockController* page = nullptr;
        EXPECT_TRUE(testsupport::waitFor([&] {
            page = qobject_cast<CClockController*>(screen->root->presentedViewController());
            return page && page->isOnScreen() && !screen->window->isInTransition();
        }));
        return page;
    }
    std::unique_ptr<testsupport::ScreenWindow> screen;
};

TEST_F(ClockPage, TicksShowTheClockTime)
{
    CClockController* page = open();
    ASSERT_NE(page, nullptr);
    QDateTime now(QDate(2026, 5, 1), QTime(12, 34, 56));
    // The lambda holds a reference, so changing now moves the page's clock without any waiting.
    page->setClock([&now] { return now; });
    page->tick();
    EXPECT_EQ(page->bulbView()->text(), QStringLiteral("12:34:56"));
    EXPECT_NEAR(page->m_DDClockView()->viewOfSecondNeedle()->angle(), 336, 1e-3);
    // Nine hours and four seconds carry 12:34:56 over to 21:35:00, which checks the zero padding
    // and the hour hand's wrap: 21 counts as 9, so 270 + 17.5 = 287.5 degrees.
    now = now.addSecs(3600 * 9 + 4);
    page->tick();
    EXPECT_EQ(page->bulbView()->text(), QStringLiteral("21:35:00"));
    EXPECT_NEAR(page->m_DDClockView()->viewOfHourNeedle()->angle(), 9 * 30 + 35.0 / 60 * 30, 1e-3);
    // The whole time fits the bulbs.
    EXPECT_GE(page->bulbView()->getVisibleCols(), 33);
    // One timer, a quarter second, until the page goes back.
    QTimer* timer = page->m_Timer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 250);
    // Starting again must keep the running timer, or two would tick at once.
    page->startTimer();
    EXPECT_EQ(page->m_Timer(), timer);
    // A QPointer turns null when its object is deleted, so this shows that gotoBack() destroys the
    // timer at once and doesn't merely stop it.
    const QPointer<QTimer> running = timer;
    page->gotoBack();
    EXPECT_TRUE(running.isNull());
}

TEST_F(ClockPage, ChosenColourLightsTheDigitsAndIsKept)
{
    ColourChooserRecord record;
    // Stands in for the chooser page: it notes its arguments and returns null, so the test can
    // answer as the delegate's caller.
    CScreenRegistry::pages().chooseColor = [&record](CChooseColorControllerDelegate* delegate, const QColor& start) {
        record.delegate = delegate;
        record.start = start;
        return static_cast<platform::ViewController*>(nullptr);
    };
    CClockController* page = open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->bulbView()->litColor(), QColor::fromRgbF(0, 1, 0));
    page->m_ChangeColorButtonItem()->trigger();
    EXPECT_EQ(record.delegate, static_cast<CChooseColorControllerDelegate*>(page));
    EXPECT_EQ(record.start, QColor::fromRgbF(0, 1, 0));
    record.delegate->sureChooseColor(QColor(200, 40, 10));
    EXPECT_EQ(page->bulbView()->litColor(), QColor(200, 40, 10));
    // The unlit bulbs take the same colour at a fifth of the opacity.
    EXPECT_NEAR(page->bulbView()->dimColor().alphaF(), 0.2, 0.01);
    EXPECT_EQ(page->bulbView()->dimColor().red(), 200);
    EXPECT_EQ(CGlobals::getGlobals()->getClockWordColor(), QColor(200, 40, 10));
    page->gotoBack();
    // The old page must be gone first, or open() could find it again and the check for a kept
    // colour would prove nothing.
    ASSERT_TRUE(testsupport::waitFor([&] { return !screen->root->presentedViewController(); }));
    CClockController* again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->bulbView()->litColor(), QColor(200, 40, 10));
}

} // namespace

namespace {

// Pictures of the clock page at a fixed time, on both devices and in both
// languages.
TEST(ClockPictures, OnEachDeviceInBothLanguages)
{
    CGlobals::getGlobals()->setClockWordColor(QColor::fromRgbF(0, 1, 0), false);
    CScreenRegistry::pages().clockPage = [] { return CClockController::createClockController(); };
    for (auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        for (int language : {2, 1}) {
            // Set before the window and the page are built, so that both are created in this
            // language.
            CGlobals::getGlobals()->setLanguageType(language, false);
            testsupport::ScreenWindow screen(idiom);
            CUseOpForPubFuncs::showClockController(screen.root);
            CClockController* page = nullptr;
            ASSERT_TRUE(testsupport::waitFor([&] {
                page = qobject_cast<CClockController*>(screen.root->presentedViewController());
                return page && page->isOnScreen() && !screen.window->isInTransition();
            }));
            // A fixed time keeps the pictures the same from run to run.
            page->setClock([] { return QDateTime(QDate(2026, 5, 1), QTime(10, 8, 42)); });
            page->tick();
            EXPECT_GE(page->bulbView()->getVisibleCols(), 33);
            screen.shot(QStringLiteral("clock-%1-%2")
                            .arg(idiom == platform::Device::Idiom::Phone ? QStringLiteral("phone") : QStringLiteral("pad"),
                                 language == 1 ? QStringLiteral("zh") : QStringLiteral("en")));
        }
    }
    // The language is global, so it is put back to 2 for the tests that follow.
    CGlobals::getGlobals()->setLanguageType(2, false);
    CScreenRegistry::pages().clockPage = nullptr;
}

} // namespace
