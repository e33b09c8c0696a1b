// The self-drawn key and the page dots.
#include "appearance/CMyPageControl.h"
#include "appearance/CustomButton.h"
#include "platform/ImageView.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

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
    QTest::mouseClick(&pages, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_EQ(pages.currentPage(), 1);
}

} // namespace
