// The calculator: key sequences and what the display and the process line
// show, the time-value registers with CPT, memory, the second-function
// mode, and typing on the keyboard.
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tools/CalculatorViewController.h"

#include <QImage>
#include <QLineEdit>
#include <QList>
#include <QRect>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class CalculatorPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = std::make_unique<testsupport::ScreenWindow>();
        calc = CalculatorViewController::createCalculatorViewController();
        screen->root->presentViewController(calc, false);
        ASSERT_TRUE(testsupport::waitFor([&] { return calc->isOnScreen() && !screen->window->isInTransition(); }));
    }
    void TearDown() override { screen.reset(); }

    // Presses the keys of a space-separated list of titles ("CLR_TVM" for
    // the key with a space).
    void press(const QString& keys)
    {
        for (QString title : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            ASSERT_TRUE(calc->pressKey(title.replace(QLatin1Char('_'), QLatin1Char(' ')))) << title.toStdString();
    }
    std::string display() const { return calc->display()->text().toStdString(); }
    std::string process() const { return calc->showProcessLabel()->text().toStdString(); }

    std::unique_ptr<testsupport::ScreenWindow> screen;
    CalculatorViewController* calc = nullptr;
};

TEST_F(CalculatorPage, KeySequencesShowTheirResultsAndSteps)
{
    const struct {
        const char* keys;
        const char* display;
        const char* process;
    } cases[] = {
        {"1 2 + 3 0 =", "42", "12+30=42"},
        {"8 ÷ 0 =", "nan", "8/0=nan"},
        {"2 xⁿ 1 0 =", "1024", "n=10,2ⁿ=1024"},
        {"2 7 ⁿ√x 3 =", "3", "n=3,ⁿ√27=3"},
        {"1 0 0 0 0 0 0 x 3 =", "3e+06", "1e+06*3=3e+06"},
        // Chains compute at each operator; a second operator only replaces
        // the pending one.
        {"2 + 3 x 4 =", "20", "5*4=20"},
        {"5 + + 2 =", "7", "5+2=7"},
        {"1 . 5 . 2 x 2 =", "3.04", "1.52*2=3.04"},
        {"9 +/- x 2 =", "-18", "-9*2=-18"},
        {"0 1/x", "nan", "1/0 = nan"},
        {"0 ln", "-inf", "ln0 = -inf"},
        {"1 6 √x", "4", "√16 = 4"},
        {"5 0 %", "0.5", "50% = 0.5"},
        {"3 x²", "9", "3² = 9"},
        {"2 10ⁿ", "100", "n=2,10ⁿ=100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        press(QStringLiteral("C"));
        calc->showProcessLabel()->setText(QString());
        press(QString::fromUtf8(c.keys));
        EXPECT_EQ(display(), c.display);
        EXPECT_EQ(process(), c.process);
    }
    // Dividing by zero keeps the running result.
    press(QStringLiteral("C 8 ÷ 0 ="));
    EXPECT_EQ(calc->sumOperand(), 8);
    // 1/x on zero too.
    press(QStringLiteral("C 6 + 1 = 0 1/x"));
    EXPECT_EQ(calc->sumOperand(), 7);
}

TEST_F(CalculatorPage, BackspaceAndTheSignFollowWhatWasTyped)
{
    press(QStringLiteral("C 1 2 + 3 ="));
    press(QStringLiteral("←"));
    EXPECT_EQ(display(), "15") << "backspace right after a result does nothing";
    press(QStringLiteral("C 7 +/-"));
    EXPECT_EQ(display(), "-7");
    press(QStringLiteral("←"));
    EXPECT_EQ(display(), "-");
    press(QStringLiteral(". +/-"));
    EXPECT_EQ(display(), "-") << "the point and the sign do nothing on a lone minus";
    press(QStringLiteral("←"));
    EXPECT_EQ(display(), "");
    press(QStringLiteral("←"));
    EXPECT_EQ(display(), "");
}

TEST_F(CalculatorPage, TimeValueRegistersAndCpt)
{
    press(QStringLiteral("1 0 N 5 I/Y 1 0 0 0 +/- PV 0 PMT CPT FV"));
    EXPECT_EQ(display(), "1628.89");
    EXPECT_EQ(calc->tvFv(), 0) << "a computed value does not go into the register";
    // The payment of a loan of 1000 over 12 periods at 1%.
    press(QStringLiteral("CLR_TVM 1 2 N 1 I/Y 1 0 0 0 PV CPT PMT"));
    EXPECT_EQ(display(), "-88.8488");
    // A negative period count is refused.
    press(QStringLiteral("3 +/- N"));
    EXPECT_EQ(display(), "nan");
    EXPECT_EQ(calc->tvN(), 12);
    // With a rate of 0 every computation gives nan.
    press(QStringLiteral("0 I/Y"));
    for (const char* key : {"PV", "PMT", "FV", "N"}) {
        press(QStringLiteral("CPT ") + QString::fromLatin1(key));
        EXPECT_EQ(display(), "nan") << key;
    }
    // CPT then I/Y shows the last result.
    press(QStringLiteral("CPT I/Y"));
    EXPECT_EQ(display(), "nan");
}

TEST_F(CalculatorPage, MemoryAndTheSecondFunctionMode)
{
    // A memory key ends the number: 5 m+ 3 m+ adds 5 and 3.
    press(QStringLiteral("C 5 m+ 3 m+ 2 m- C mr"));
    EXPECT_EQ(display(), "6");
    // mr does not: a digit after it goes on with the recalled number.
    press(QStringLiteral("C 1 mr 2"));
    EXPECT_EQ(display(), "62");
    press(QStringLiteral("mc mr"));
    EXPECT_EQ(display(), "0");

    const auto shown = [&](const char* title) {
        for (platform::Button* key : calc->keys())
            if (key->title() == QString::fromUtf8(title))
                return key->isVisible();
        return false;
    };
    EXPECT_TRUE(shown("x²"));
    EXPECT_FALSE(shown("xⁿ"));
    press(QStringLiteral("2nd"));
    EXPECT_EQ(calc->showSpecial()->text().toStdString(), "2nd");
    for (const char* title : {"xⁿ", "ⁿ√x", "eⁿ", "10ⁿ", "1/x", "CLR TVM", "CLR CF"})
        EXPECT_TRUE(shown(title)) << title;
    for (const char* title : {"mr", "%", "√x", "x²", "ln", "log", "CPT"})
        EXPECT_FALSE(shown(title)) << title;
    press(QStringLiteral("2nd"));
    EXPECT_TRUE(calc->showSpecial()->text().isEmpty());
    EXPECT_TRUE(shown("CPT"));
    EXPECT_FALSE(shown("CLR TVM"));
}

TEST_F(CalculatorPage, TheKeyboardTypesToo)
{
    QWidget* view = calc->view();
    QTest::keyClicks(view, QStringLiteral("12*3"));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(display(), "36");
    QTest::keyClicks(view, QStringLiteral("7/2"));
    QTest::keyClick(view, Qt::Key_Enter);
    EXPECT_EQ(display(), "3.5");
    QTest::keyClicks(view, QStringLiteral("45"));
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(display(), "4");
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(display(), "");
    EXPECT_EQ(calc->showFoperator()->text().toStdString(), "C");
}

// What the phone shot shows: every key whole on the window, none over
// another, each with its title painted; the display with the result; and in
// second-function mode the second keys drawn where the keys they replace were.
TEST_F(CalculatorPage, ThePhonePageShowsEveryKeyAndTheResult)
{
    QWidget* window = screen->window.get();
    const auto rectOf = [&](const QWidget* w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
    // Something is drawn in the rectangle: it holds more than one colour.
    const auto painted = [](const QImage& image, const QRect& r) {
        const QRgb first = image.pixel(r.topLeft());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.pixel(x, y) != first)
                    return true;
        return false;
    };
    const auto checkKeys = [&](const QImage& image) {
        const QRect area(QPoint(0, 0), image.size());
        QList<QRect> placed;
        for (platform::Button* key : calc->keys()) {
            if (!key->isVisible())
                continue;
            const std::string title = key->title().toStdString();
            const QRect r = rectOf(key);
            EXPECT_TRUE(area.contains(r)) << title;
            EXPECT_TRUE(painted(image, r.intersected(area))) << title;
            for (const QRect& other : placed)
                EXPECT_FALSE(r.intersects(other)) << title;
            placed << r;
        }
        EXPECT_GE(placed.size(), 30);
    };

    press(QStringLiteral("1 2 + 3 0 ="));
    const QImage plain = screen->shot(QStringLiteral("calculator-phone"));
    ASSERT_EQ(plain.size(), window->size() * window->devicePixelRatio());
    ASSERT_EQ(window->devicePixelRatio(), 1.0);
    EXPECT_EQ(display(), "42");
    EXPECT_TRUE(painted(plain, rectOf(calc->display())));
    EXPECT_TRUE(painted(plain, rectOf(calc->showProcessLabel())));
    checkKeys(plain);

    press(QStringLiteral("2nd"));
    const QImage second = screen->shot(QStringLiteral("calculator-phone-2nd"));
    EXPECT_EQ(calc->showSpecial()->text().toStdString(), "2nd");
    EXPECT_TRUE(painted(second, rectOf(calc->showSpecial())));
    checkKeys(second);
    ASSERT_EQ(calc->secondKeys().size(), 7);
    for (platform::Button* key : calc->secondKeys()) {
        ASSERT_TRUE(key->isVisible()) << key->title().toStdString();
        const QRect r = rectOf(key);
        EXPECT_NE(plain.copy(r), second.copy(r)) << key->title().toStdString();
    }
}

} // namespace
