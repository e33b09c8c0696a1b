// The self-drawn key, the page dots and the particle button.
#include "appearance/CMBProgressHUD.h"
#include "appearance/CMyPageControl.h"
#include "appearance/CParticleButton.h"
#include "appearance/CustomButton.h"
#include "platform/widgets/ImageView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Drives small self-drawn widgets by mouse events, or by handing them time directly, and reads
// back their logged actions, state or pixels. Pictures of a single colour stand for the page dots,
// so one pixel is enough to tell which picture a dot shows. The particle test passes in seconds as
// numbers instead of waiting, and the progress box is judged from a grab of the view that holds
// it.
QImage filled(const QColor& c)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(c);
    return image;
}

TEST(CustomButton, ActsOnPressOrForTabOnReleaseAndACancelledTouchDoesNot)
{
    QStringList log;
    CustomButton key("a", [&](CustomButton*) { log << "a"; }, 0.6, 0.6, 1.0);
    CustomButton tab("Tab", [&](CustomButton*) { log << "tab"; });
    EXPECT_FALSE(key.actsOnRelease());
    EXPECT_TRUE(tab.actsOnRelease());
    ASSERT_NE(key.label(), nullptr);
    EXPECT_EQ(key.label()->text(), "a");
    key.resize(50, 50);
    tab.resize(50, 50);
    key.show();
    tab.show();

    // The entry is in the log before the release, so the action belongs to the press. The release
    // must clear the selection without adding a second entry.
    QTest::mousePress(&key, Qt::LeftButton, {}, QPoint(25, 25));
    EXPECT_EQ(log, QStringList{"a"});
    EXPECT_TRUE(key.isSelected());
    QTest::mouseRelease(&key, Qt::LeftButton, {}, QPoint(25, 25));
    EXPECT_EQ(log, QStringList{"a"});
    EXPECT_FALSE(key.isSelected());

    QTest::mousePress(&tab, Qt::LeftButton, {}, QPoint(25, 25));
    EXPECT_EQ(log, QStringList{"a"});
    QTest::mouseRelease(&tab, Qt::LeftButton, {}, QPoint(25, 25));
    EXPECT_EQ(log, QStringList({"a", "tab"}));
    // A press that a gesture took over is cancelled: no action.
    QTest::mousePress(&tab, Qt::LeftButton, {}, QPoint(25, 25));
    // A cancelled touch arrives as an ordinary left-button release, but so far outside that the
    // pointer cannot be over the button. The press then ends and the selection clears without the
    // action.
    QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-100000, -100000), QPointF(-100000, -100000),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&tab, &cancel);
    EXPECT_EQ(log, QStringList({"a", "tab"}));
    EXPECT_FALSE(tab.isSelected());

    // Selected-next darkens the body by 0.1 of brightness.
    const QColor before = key.keyColor();
    key.setSelectednext(true);
    EXPECT_NEAR(key.keyColor().valueF(), before.valueF() - 0.1, 0.01);
}

TEST(MyPageControl, TheCurrentDotShowsTheHighlightedPictureAndATapMovesOnePage)
{
    CMyPageControl pages;
    pages.resize(200, 20);
    pages.setNumberOfPages(3);
    pages.setImagePageStateNormal(filled(Qt::gray));
    pages.setImagePageStateHightlighted(filled(Qt::red));
    pages.setCurrentPage(1);
    auto shown = [&] {
        QList<QColor> out;
        for (platform::ImageView* dot : pages.dots())
            out << dot->image().pixelColor(0, 0);
        return out;
    };
    EXPECT_EQ(shown(), QList<QColor>({Qt::gray, Qt::red, Qt::gray}));
    pages.show();
    QTest::mouseClick(&pages, Qt::LeftButton, {}, QPoint(190, 10));
    EXPECT_EQ(pages.currentPage(), 2);
    EXPECT_EQ(shown(), QList<QColor>({Qt::gray, Qt::gray, Qt::red}));
    QTest::mouseClick(&pages, Qt::LeftButton, {}, QPoint(199, 10)); // no page after the last
    EXPECT_EQ(pages.currentPage(), 2);
    // A tap near the left edge goes back by one page, from 2 to 1, and not straight to the first.
    QTest::mouseClick(&pages, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_EQ(pages.currentPage(), 1);
}

TEST(ParticleButton, TheEmitterRunsRoundTheOutlineAndParticlesLiveOneSecond)
{
    // The outline of a 100 by 50 box is 300 long, starts at the top left and runs clockwise. t =
    // 0.25 is 75 along the top; t = 0.75 is 225, which is 75 back along the bottom, so x = 25; t =
    // 0.95 is 285, 15 short of the start on the left side.
    struct Case {
        qreal t;
        QPointF expected;
    } cases[] = {{0, {0, 0}}, {0.25, {75, 0}}, {0.5, {100, 50}}, {0.75, {25, 50}}, {0.95, {0, 15}}};
    for (const Case& c : cases)
        EXPECT_EQ(CParticleButton::pointOnOutline(QSizeF(100, 50), c.t), c.expected) << c.t;

    CParticleButton button;
    button.emitterAnimation()->stop();
    button.advance(1.0);
    EXPECT_EQ(button.particles().size(), 5);
    // The direction is left open; only the speed is fixed, at 30.
    for (const CParticleButton::Particle& p : button.particles())
        EXPECT_NEAR(std::hypot(p.velocity.x(), p.velocity.y()), 30, 1);
    // The counts fit five births a second: 1.5 seconds give 7.5, so 7 whole particles. At 2.1
    // seconds ten have been born and the first five have gone.
    button.advance(0.5);
    EXPECT_EQ(button.particles().size(), 7);
    button.advance(0.6); // the first five are older than a second now
    EXPECT_EQ(button.particles().size(), 5);
}

} // namespace

// A progress box over a list hides the rows under it: what lies behind
// never shows through its fill.
TEST(ProgressHud, TheBoxIsOpaqueOverWhatLiesBehind)
{
    // Bands of 4 rows start every 8: black at y = 0, 16, 32, white at y = 8, 24, 40, with bare
    // background between them. A fill that let them through would change colour down a column.
    struct Stripes : QWidget {
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            for (int y = 0; y < height(); y += 8)
                p.fillRect(0, y, width(), 4, y % 16 ? Qt::white : Qt::black);
        }
    } view;
    view.resize(400, 300);
    view.show();
    auto* hud = CMBProgressHUD::showProcessHUDAddedTo(&view, false, QStringLiteral("Unzip:a.txt"));
    ASSERT_NE(hud, nullptr);
    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The box is given in the hud's own coordinates; adding the hud's position turns it into those
    // of the view, which the picture uses.
    const QRect box = hud->boxRect().toRect().translated(hud->pos());
    // A column inside the box, left of its ring and text: one colour.
    const int x = box.left() + 8;
    const QRgb first = shot.pixel(x, box.top() + 12);
    for (int y = box.top() + 12; y < box.bottom() - 12; ++y)
        ASSERT_EQ(shot.pixel(x, y), first) << "at " << y;
}
