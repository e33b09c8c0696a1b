// The blur page's render job: the box width and tint opacity of every
// strength, through the job's own parameters.
#include "media/screens/CBlurEditRender.h"

#include "appearance/ImageOps.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Runs the worker function the way the job does, without a thread.
QImage renderAt(const QImage& picture, const QColor& tint, int strength)
{
    return CBlurEditRender::rendered(CBlurEditRender::parametersFor(picture, tint, strength))
        .convertToFormat(QImage::Format_RGB32);
}

TEST(CBlurEditRenderTest, EveryStrengthBlursOverTwiceItPlusOnePixelsAndTintsAtItsTwentieth)
{
    // One white column in black: the blur spreads it over exactly the box.
    QImage line(61, 3, QImage::Format_RGB32);
    line.fill(Qt::black);
    for (int y = 0; y < 3; ++y)
        line.setPixel(30, y, qRgb(255, 255, 255));
    QImage grey(4, 4, QImage::Format_RGB32);
    grey.fill(qRgb(100, 100, 100));
    for (int strength = 0; strength <= CBlurEditRender::kMaxStrength; ++strength) {
        SCOPED_TRACE(strength);
        const QImage blurred = renderAt(line, Qt::transparent, strength);
        int lit = 0;
        for (int x = 0; x < blurred.width(); ++x)
            lit += qRed(blurred.pixel(x, 1)) > 0;
        EXPECT_EQ(lit, 2 * strength + 1);

        // A flat picture does not change under the blur, so only the tint
        // (white at opacity s / 20) moves it: 100 + 155 * s / 20.
        const int expected = 100 + (155 * strength) / 20;
        EXPECT_NEAR(qRed(renderAt(grey, Qt::white, strength).pixel(1, 1)), expected, 1);
    }
}

TEST(CBlurEditRenderTest, StrengthZeroWithTheClearTintKeepsThePicture)
{
    QImage picture(5, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            picture.setPixel(x, y, qRgb(x * 50, y * 60, 7));
    EXPECT_EQ(renderAt(picture, Qt::transparent, 0), picture);
    EXPECT_EQ(renderAt(picture, QColor(), 0), picture);
    // A tint chosen at strength 0 does not show.
    EXPECT_EQ(renderAt(picture, Qt::red, 0), picture);
    EXPECT_TRUE(CBlurEditRender::rendered(QImage(), Qt::red, 0.5).isNull());
}

TEST(CBlurEditRenderTest, StrengthsOutsideTheSliderAreHeldToItsEndsAndBadParametersGiveNothing)
{
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    EXPECT_EQ(CBlurEditRender::parametersFor(picture, Qt::red, 99).toList().at(2).toFloat(), 1.0f);
    EXPECT_EQ(CBlurEditRender::parametersFor(picture, Qt::red, -3).toList().at(2).toFloat(), 0.0f);
    for (const QVariant& bad : {QVariant(), QVariant(QVariantList{picture}), QVariant(QStringLiteral("x"))})
        EXPECT_TRUE(CBlurEditRender::rendered(bad).isNull());
}

TEST(CBlurEditRenderTest, ALargePictureBlurredInBandsEqualsTheWholeBlur)
{
    // Large enough to be split; every pixel differs from its neighbours, so
    // a band edge that saw the wrong rows would show.
    QImage picture(640, 481, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 13 + y * 7) % 256, (x * y) % 256, (y * 29) % 256));
    for (int strength : {1, 10, 20}) {
        SCOPED_TRACE(strength);
        const double amount = strength / 20.0;
        QColor cover(30, 200, 90);
        cover.setAlphaF(float(amount));
        EXPECT_EQ(CBlurEditRender::rendered(picture, QColor(30, 200, 90), amount),
                  ImageOps::drn_boxblurImageWithBlur(picture, amount, cover));
        EXPECT_EQ(CBlurEditRender::rendered(picture, Qt::transparent, amount),
                  ImageOps::drn_boxblurImageWithBlur(picture, amount));
    }
}

} // namespace
