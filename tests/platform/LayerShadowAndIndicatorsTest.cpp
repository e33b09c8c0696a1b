// A widget's soft shadow and the flashed scroll indicators of a row.
#include "platform/widgets/LayerShadow.h"
#include "platform/widgets/ScrollIndicators.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QPointer>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(LayerShadow, FollowsItsWidgetAndDrawsBelowAndRightOfIt)
{
    QWidget parent;
    parent.resize(200, 200);
    QPalette white = parent.palette();
    white.setColor(QPalette::Window, Qt::white);
    parent.setPalette(white);
    parent.setAutoFillBackground(true);
    auto* body = new QWidget(&parent);
    body->setGeometry(50, 50, 60, 40);
    body->setAutoFillBackground(true);
    QPalette red = body->palette();
    red.setColor(QPalette::Window, Qt::red);
    body->setPalette(red);
    auto* sibling = new QWidget(&parent);
    sibling->setGeometry(0, 0, 10, 10);
    parent.show();

    platform::LayerShadow* shadow = platform::LayerShadow::attach(body, Qt::black, 0.8, 3, QPointF(1, 1));
    ASSERT_TRUE(shadow);
    EXPECT_EQ(platform::LayerShadow::of(body), shadow);
    EXPECT_TRUE(shadow->geometry().contains(body->geometry()));
    // Qt paints sibling widgets in the order of the parent's child list, so a lower index means
    // drawn earlier and therefore underneath.
    EXPECT_LT(parent.children().indexOf(shadow), parent.children().indexOf(body)) << "stacked under its widget";

    body->move(80, 90);
    // Lowering puts the body beneath all its siblings, the shadow included, so the shadow has to
    // move down again to stay under it.
    body->lower();
    EXPECT_TRUE(shadow->geometry().contains(body->geometry()));
    EXPECT_LT(parent.children().indexOf(shadow), parent.children().indexOf(body));

    // Dark just outside the bottom-right edge, untouched at the top-left
    // corner's far side and well away from the widget.
    const QImage shot = parent.grab().toImage();
    // QRect's bottomRight is the last point inside: the body at (80, 90), sized 60 by 40, gives
    // (139, 129), so the pixel looked at is (140, 130), just outside.
    const QPoint belowRight = body->geometry().bottomRight() + QPoint(1, 1);
    EXPECT_LT(qGray(shot.pixel(belowRight)), 160);
    EXPECT_EQ(qGray(shot.pixel(body->geometry().topLeft() - QPoint(6, 6))), 255);
    EXPECT_EQ(shot.pixel(body->geometry().center()), QColor(Qt::red).rgb()) << "the widget covers its shadow";

    body->hide();
    EXPECT_FALSE(shadow->isVisible());
    body->show();
    EXPECT_TRUE(shadow->isVisible());
    // A QPointer turns null when its object is destroyed, so it can be asked about the shadow
    // after the body is deleted.
    QPointer<platform::LayerShadow> gone(shadow);
    delete body;
    EXPECT_TRUE(gone.isNull()) << "the shadow goes with its widget";
}

TEST(ScrollIndicators, ShowOnlyWhenTheContentScrollsAndFadeAway)
{
    QScrollArea area;
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.resize(300, 60);
    auto* strip = new QWidget;
    // At 280 wide the strip fits the 300 wide area, so there is nothing to scroll; at 620, further
    // down, it no longer does.
    strip->resize(280, 50);
    area.setWidget(strip);
    area.show();
    // Looked up afresh at each use, since the indicator widget is deleted after fading and a kept
    // pointer would dangle.
    auto indicators = [&] { return area.findChild<QWidget*>(QStringLiteral("scrollIndicators")); };

    platform::flashScrollIndicators(&area);
    EXPECT_EQ(indicators(), nullptr) << "the content fits";
    EXPECT_EQ(platform::scrollIndicatorFlashes(&area), 0);

    strip->resize(620, 50);
    platform::flashScrollIndicators(&area);
    ASSERT_TRUE(indicators());
    EXPECT_TRUE(indicators()->isVisible());
    EXPECT_EQ(platform::scrollIndicatorFlashes(&area), 1);
    const QImage shot = area.grab().toImage();
    EXPECT_LT(qGray(shot.pixel(10, area.viewport()->height() - 3)), qGray(shot.pixel(10, 10)))
        << "a bar along the bottom edge";
    // findChild also finds hidden widgets, so this passes only once the indicators have left the
    // area's children, not when they merely turn invisible.
    EXPECT_TRUE(testsupport::waitFor([&] { return !indicators(); }));
}

} // namespace
