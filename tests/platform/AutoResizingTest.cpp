// Views that follow their parent's size by a mask.
#include "platform/widgets/AutoResizing.h"

#include <QWidget>

#include <gtest/gtest.h>

using platform::AutoResizing;

// Checks where a masked child ends up when its parent's size changes. On each axis the flexible
// parts share the change in proportion to their sizes, and with no flexible part the left and top
// edges stay put. The later tests move the child to a new parent and resize a parent that is
// hidden.
TEST(AutoResizing, FlexiblePartsShareTheChange)
{
    struct Case {
        const char* name;
        int mask;
        QRect after;
    };
    // A 100 x 100 view at (50, 20) in a 300 x 200 parent that becomes 400 x 100.
    const Case cases[] = {
        {"fixed", AutoResizing::None, {50, 20, 100, 100}},
        {"width and height", AutoResizing::FlexibleWidth | AutoResizing::FlexibleHeight, {50, 20, 200, 0}},
        {"pinned right and bottom", AutoResizing::FlexibleLeftMargin | AutoResizing::FlexibleTopMargin,
         {150, -80, 100, 100}},
        // Left margin 50 and right margin 150 share +100 as 1 : 3.
        {"both margins", AutoResizing::FlexibleLeftMargin | AutoResizing::FlexibleRightMargin, {75, 20, 100, 100}},
        // Height 100 and bottom margin 80 share -100 as 100 : 80.
        {"height and bottom", AutoResizing::FlexibleHeight | AutoResizing::FlexibleBottomMargin, {50, 20, 100, 44}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        parent.resize(300, 200);
        auto* child = new QWidget(&parent);
        child->setGeometry(50, 20, 100, 100);
        AutoResizing::setMask(child, c.mask);
        // Shown before the resize, since Qt holds back the resize event of a hidden widget.
        parent.show();
        parent.resize(400, 100);
        // With both margins flexible, x is 50 + 100 * 50 / 200 = 75. With height and bottom
        // flexible, the height is 100 - 100 * 100 / 180, about 44.4, so 44.
        EXPECT_EQ(child->geometry(), c.after);
    }
}

TEST(AutoResizing, FollowsTheViewToANewParent)
{
    QWidget first;
    first.resize(100, 100);
    QWidget second;
    second.resize(200, 200);
    auto* child = new QWidget(&first);
    child->setGeometry(0, 0, 100, 100);
    AutoResizing::setMask(child, AutoResizing::FlexibleWidth | AutoResizing::FlexibleHeight);
    child->setParent(&second);
    // This geometry fills the new parent, so both margins are 0 and the child takes the whole
    // change.
    child->setGeometry(0, 0, 200, 200);
    first.show();
    second.show();
    second.resize(300, 250);
    EXPECT_EQ(child->geometry(), QRect(0, 0, 300, 250));
    // The old parent must no longer move the child.
    first.resize(10, 10);
    EXPECT_EQ(child->geometry(), QRect(0, 0, 300, 250));
}

TEST(AutoResizing, AHiddenParentAppliesItsChangeWhenShown)
{
    QWidget parent;
    parent.resize(300, 200);
    auto* child = new QWidget(&parent);
    child->setGeometry(0, 0, 300, 200);
    AutoResizing::setMask(child, AutoResizing::FlexibleWidth | AutoResizing::FlexibleHeight);
    parent.resize(500, 400);
    // Showing the parent delivers the resize held back until then, so the child fits as soon as
    // show() returns.
    parent.show();
    EXPECT_EQ(child->geometry(), QRect(0, 0, 500, 400));
}
