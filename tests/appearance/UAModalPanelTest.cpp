// Modal panels: layout in their own coordinates, the close and share roads,
// the border colour as painted.
#include "appearance/CBackView.h"
#include "appearance/CNoiseGradientView.h"
#include "appearance/UAModalPanel.h"
#include "appearance/UATitledModalPanel.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "tests/appearance/WidgetScreen.h"
#include "tests/support/TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Checks a modal panel's geometry, closing and painting by using it as a page would: it is built
// on a screen's view, shown and clicked. The delegates here write a log or act on the panel, so
// the order of question and notices can be compared. Closing takes the panel off its parent at
// once but leaves its deletion for later, so tests that close one hold it in a QPointer, and
// gone() runs the pending deletion. Positions on the page are compared in the parent's
// coordinates, because the widget reaches beyond its frame to make room for the corner buttons.
class RecordingOwner : public UAModalPanelDelegate {
public:
    std::optional<bool> shouldCloseModalPanel(UAModalPanel* panel) override
    {
        log << QStringLiteral("should");
        return answer;
    }
    void willCloseModalPanel(UAModalPanel* panel) override
    {
        log << QStringLiteral("will:") + (panel->parentWidget() ? QStringLiteral("on") : QStringLiteral("off"));
    }
    void didCloseModalPanel(UAModalPanel* panel) override
    {
        log << QStringLiteral("did:") + (panel->parentWidget() ? QStringLiteral("on") : QStringLiteral("off"));
    }
    void shareTheText(UAModalPanel* panel) override { log << QStringLiteral("share"); }
    std::optional<bool> answer;
    QStringList log;
};

// A delegate that answers nothing.
class SilentOwner : public UAModalPanelDelegate {};

// Objects given to deleteLater() normally go when control returns to the event loop. This runs
// those deletions now, for every object, and the QPointer turns null if the panel was among them.
bool gone(const QPointer<UAModalPanel>& p)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return p.isNull();
}

QPoint inParent(QWidget* part, QWidget* parent, const QPointF& at = {})
{
    return part->mapTo(parent, at.toPoint());
}

} // namespace

TEST(UAModalPanel, PartsSitInsideTheFrameWhereverThePanelIs)
{
    WidgetScreen screen;
    const QRect frame(50, 60, 300, 400);
    // The view is the panel's parent and so owns it; a test that leaves its panel open need not
    // delete it.
    auto* panel = new UATitledModalPanel(frame, screen.view());
    panel->show();
    QApplication::processEvents();

    EXPECT_EQ(panel->frame(), frame);
    // The frame's top-left plus the margins, whatever the frame's origin.
    EXPECT_EQ(inParent(panel->roundedRect(), screen.view()), frame.topLeft() + QPoint(2, 2));
    // The outer margin of 2 comes off both sides: 300 - 4 = 296 and 400 - 4 = 396.
    EXPECT_EQ(panel->roundedRect()->size(), QSize(296, 396));
    EXPECT_EQ(inParent(panel->contentContainer(), screen.view()), frame.topLeft());
    EXPECT_EQ(panel->contentContainer()->size(), frame.size());
    // Share button at (-6, -6), close button at (W - 39.2, -6): beyond the
    // corners, and still inside the widget so they show.
    EXPECT_EQ(panel->closeButtonFrame(), QRectF(-6, -6, 44, 44));
    // 296 - 35.2 is 260.8, the same as 300 - 39.2. With its width of 44 the button ends at 304.8,
    // 4.8 past the frame's right edge.
    EXPECT_EQ(panel->closeButtonRightFrame(), QRectF(296 - 35.2, -6, 44, 44));
    EXPECT_EQ(inParent(panel->closeButton(), screen.view()), frame.topLeft() + QPoint(-6, -6));
    // Qt clips a child widget to its parent's rectangle, so a button beyond the frame shows, and
    // takes clicks, only if the panel widget itself is larger than the frame.
    EXPECT_TRUE(panel->rect().contains(panel->closeButton()->geometry()));
    EXPECT_TRUE(panel->rect().contains(panel->closeButtonRight()->geometry()));
    // The title bar is 35 - 1.5 - 5 high; the content starts 4 below it.
    EXPECT_DOUBLE_EQ(panel->titleBarFrame().height(), 28.5);
    // The top is 28.5 + 4 = 32.5 and the height 360.5, so the content ends at 393. The width of
    // 292 leaves 4 free on each side of the 300 wide frame.
    EXPECT_EQ(panel->contentViewFrame(), QRectF(4, 32.5, 292, 396 - 28.5 - 7));
    EXPECT_EQ(panel->headerLabel()->geometry(), panel->titleBar()->rect());
    // Stacking, bottom to top: background, frame, close, share, content.
    const QObjectList kids = panel->children();
    // Qt keeps sibling widgets in children() in stacking order, the lowest first, so a smaller
    // index means further down.
    auto at = [&](QObject* o) { return kids.indexOf(o); };
    EXPECT_LT(at(panel->contentContainer()), at(panel->roundedRect()));
    EXPECT_LT(at(panel->roundedRect()), at(panel->closeButtonRight()));
    EXPECT_LT(at(panel->closeButtonRight()), at(panel->closeButton()));
    EXPECT_LT(at(panel->closeButton()), at(panel->contentView()));

    // A new frame lays everything out again; margins are read at layout.
    panel->setOuterMargin(10);
    // The margin has to be set before the frame, since it is this call that brings the new layout.
    // The frame then shrinks by 10 on each side: 200 - 20 = 180 and 300 - 20 = 280.
    panel->setFrame(QRect(0, 0, 200, 300));
    QApplication::processEvents();
    EXPECT_EQ(inParent(panel->roundedRect(), screen.view()), QPoint(10, 10));
    EXPECT_EQ(panel->roundedRect()->size(), QSize(180, 280));
}

TEST(UAModalPanel, PlainPanelContentIsTheFrameInsetByTheInnerMargin)
{
    WidgetScreen screen;
    auto* panel = new UAModalPanel(QRect(10, 10, 200, 100), screen.view());
    panel->show();
    QApplication::processEvents();
    // 4 comes off each side: 200 - 8 = 192 and 100 - 8 = 92. On the page that puts the content at
    // 10 + 4 = 14.
    EXPECT_EQ(panel->contentViewFrame(), QRectF(4, 4, 192, 92));
    EXPECT_EQ(inParent(panel->contentView(), screen.view()), QPoint(14, 14));
}

TEST(UAModalPanel, CloseRoads)
{
    // Each case is one way a close is decided. A delegate's yes or no settles it; with no answer
    // the block is called, and with neither the panel just closes. In the second case the block
    // would hide the panel, but the delegate's no comes first, so the block is not called at all.
    struct Case {
        const char* name;
        bool delegate;
        std::optional<bool> answer;
        bool block;
        bool blockHides;
        bool closed;
        QStringList log;
        int blockCalls;
    };
    const Case cases[] = {
        {"no delegate, no block", false, {}, false, false, true, {}, 0},
        {"delegate says no, block set", true, false, true, true, false, {"should"}, 0},
        {"delegate says yes", true, true, true, false, true, {"should", "will:on", "did:off"}, 0},
        {"silent delegate, block keeps it", true, {}, true, false, false, {"should"}, 1},
        {"silent delegate, block hides", true, {}, true, true, true, {"should", "will:on", "did:off"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetScreen screen;
        RecordingOwner owner;
        owner.answer = c.answer;
        QPointer<UAModalPanel> panel = new UATitledModalPanel(QRect(20, 80, 300, 300), screen.view());
        if (c.delegate)
            panel->setDelegate(&owner);
        int blockCalls = 0;
        if (c.block) {
            // The block returns nothing; it answers by what it does. Hiding the panel lets the
            // close go on, leaving it visible keeps it open.
            panel->onClosePressed = [&blockCalls, &c](UAModalPanel* p) {
                ++blockCalls;
                if (c.blockHides)
                    p->hide();
            };
        }
        panel->show();
        QApplication::processEvents();
        // (22, 22) is the middle of the 44 by 44 button. The close runs while the button is still
        // handling this click, so deleting the panel on the spot would destroy the button in the
        // middle of its own event.
        QTest::mouseClick(panel->closeButtonRight(), Qt::LeftButton, {}, QPoint(22, 22));
        if (c.closed) {
            // Removed at once, deleted on the next turn.
            ASSERT_TRUE(panel);
            EXPECT_EQ(panel->parentWidget(), nullptr);
            EXPECT_FALSE(panel->isVisible());
            EXPECT_TRUE(gone(panel));
        } else {
            ASSERT_TRUE(panel);
            EXPECT_EQ(panel->parentWidget(), screen.view());
            EXPECT_TRUE(panel->isVisible());
        }
        EXPECT_EQ(owner.log, c.log);
        EXPECT_EQ(blockCalls, c.blockCalls);
    }
}

TEST(UAModalPanel, OwnerMayDeleteThePanelWhenTold)
{
    WidgetScreen screen;
    struct Dropper : UAModalPanelDelegate {
        // The panel is destroyed inside its own last notice, so closePressed() must not touch any
        // member once this call has returned.
        void didCloseModalPanel(UAModalPanel* panel) override { delete panel; }
    } owner;
    QPointer<UAModalPanel> panel = new UAModalPanel(QRect(0, 0, 200, 200), screen.view());
    panel->setDelegate(&owner);
    // Called directly and not by a click, so no button is handling an event when the panel goes.
    panel->closePressed();
    EXPECT_TRUE(panel.isNull());
    // Runs whatever deletion is still queued. Qt drops the posted events of a destroyed object, so
    // the panel must not be deleted a second time here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(UAModalPanel, ShareButtonAsksTheDelegateOnlyWhenItAnswers)
{
    WidgetScreen screen;
    RecordingOwner owner;
    auto* panel = new UATitledModalPanel(QRect(20, 80, 300, 300), screen.view());
    panel->setDelegate(&owner);
    panel->show();
    QApplication::processEvents();
    // closeButton() is the share button at the left corner; the one that closes is
    // closeButtonRight().
    QTest::mouseClick(panel->closeButton(), Qt::LeftButton, {}, QPoint(22, 22));
    EXPECT_EQ(owner.log, QStringList{QStringLiteral("share")});
    EXPECT_TRUE(panel->isVisible());

    SilentOwner silent;
    panel->setDelegate(&silent);
    QTest::mouseClick(panel->closeButton(), Qt::LeftButton, {}, QPoint(22, 22));
    EXPECT_TRUE(panel->isVisible());
}

TEST(UAModalPanel, ADeletedDelegateIsNotCalled)
{
    WidgetScreen screen;
    // Being a QObject as well, this owner can be watched for its destruction, which a plain
    // delegate does not offer.
    struct QObjectOwner : QObject, UAModalPanelDelegate {
        void didCloseModalPanel(UAModalPanel*) override { ADD_FAILURE() << "deleted delegate called"; }
    };
    auto* owner = new QObjectOwner;
    QPointer<UAModalPanel> panel = new UAModalPanel(QRect(0, 0, 200, 200), screen.view());
    panel->setDelegate(owner);
    delete owner;
    EXPECT_EQ(panel->delegate(), nullptr);
    // With the delegate gone and no block set, the panel closes as in the first case of
    // CloseRoads.
    panel->closePressed();
    EXPECT_TRUE(gone(panel));
}

TEST(UAModalPanel, BorderIsBlackUntilAColourIsGiven)
{
    WidgetScreen screen;
    auto* panel = new UAModalPanel(QRect(0, 0, 200, 200), screen.view());
    panel->setBorderWidth(4);
    panel->show();
    QApplication::processEvents();
    // The middle of the left border, in the widget's pixels.
    const QPoint onBorder(UAModalPanel::kOverhang + 2 + 1, UAModalPanel::kOverhang + 100);
    // The three channels are added and compared with a limit instead of exact black, which leaves
    // room for blending where the border is painted.
    QColor before = panel->grab().toImage().pixelColor(onBorder);
    EXPECT_LT(before.red() + before.green() + before.blue(), 60);
    panel->setBorderColor(QColor(255, 0, 0));
    QApplication::processEvents();
    const QColor after = panel->grab().toImage().pixelColor(onBorder);
    EXPECT_GT(after.red(), 200);
    EXPECT_LT(after.green(), 60);
}

TEST(UAModalPanel, Screenshot)
{
    WidgetScreen screen;
    auto* panel = new UATitledModalPanel(QRect(20, 100, 350, 420), screen.view());
    // The eight numbers are two colours of four components each. Blue is the largest in both, so
    // the check below holds for any mix of the two, whatever row of the bar is read.
    panel->titleBar()->setColorComponents({0.97, 0.97, 0.98, 1, 0.80, 0.84, 0.90, 1});
    panel->headerLabel()->setText(QStringLiteral("Run"));
    panel->show();
    const QImage shot = screen.shot(QStringLiteral("modal-panel"));
    // The title bar's bluish grey shows beside the header.
    const QColor bar = shot.pixelColor(80, 100 + 2 + 20);
    EXPECT_GT(bar.blue(), bar.red());
}
