// Popovers: placement, the bubble's inner layout, outside touches, choices
// and what the delegate hears.
#include "appearance/DemoTableController.h"
#include "appearance/DemoTableControllerForMenu.h"
#include "appearance/FPPopoverController.h"
#include "appearance/FPPopoverView.h"
#include "appearance/FPTouchView.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/AutoResizing.h"
#include "platform/widgets/Button.h"
#include "tests/appearance/WidgetScreen.h"
#include "tests/support/TestSupport.h"

#include <QTest>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

using Placement = FPPopoverController::Placement;

namespace {

// Records callbacks as short strings in the order they arrive, so a test can compare the whole
// sequence with one QStringList. Only countIndexPath leaves no entry, so a log check says nothing
// about whether the selection was asked for.
class Opener : public FPPopoverControllerDelegate {
public:
    void popoverControllerDidDismissPopoverForFP(FPPopoverController*) override { log << QStringLiteral("dismissed"); }
    void presentedNewPopoverController(FPPopoverController* shown, FPPopoverController* visible) override
    {
        // The two pointers are compared, not stored: "self" means the popover just shown is also
        // the visible one, "other" that they differ.
        log << (shown == visible ? QStringLiteral("presented:self") : QStringLiteral("presented:other"));
    }
    void chooseOneFullPath(const QString& path, bool flesh) override
    {
        // The bool is formatted as a number, so choosing c.py with flesh set logs
        // "path:<folder>/c.py:1".
        log << QStringLiteral("path:%1:%2").arg(path).arg(flesh);
    }
    std::optional<platform::IndexPath> countIndexPath(const QStringList& names) override
    {
        // The row is the position of current in the names passed in: with current "b.py" and the
        // names a.py, b.py, c.py the answer is section 0, row 1. A name that is not listed, as
        // when current is left empty, gives nullopt rather than row -1.
        const int at = int(names.indexOf(current));
        if (at < 0)
            return std::nullopt;
        return platform::IndexPath{0, at};
    }
    bool doChangePath() override
    {
        log << QStringLiteral("changePath");
        // The answer decides what a title click does next: true lets the popover close, false
        // leaves it open. Tests set the field before clicking.
        return handlesChangePath;
    }
    void chooseOneMenuName(const QString& name) override { log << QStringLiteral("menu:") + name; }
    QString current;
    bool handlesChangePath = true;
    QStringList log;
};


// The frame is in the coordinates of view, which owns the button as its Qt parent. The explicit
// show is needed because a child added to a parent that is already visible stays hidden until it
// is shown.
QWidget* addSender(QWidget* view, const QRect& frame)
{
    auto* sender = new platform::Button(view);
    sender->setTitle(QStringLiteral("sender"));
    sender->setGeometry(frame);
    sender->show();
    return sender;
}

// Waits until the controller has really been destroyed, which is when the QPointer turns null. A
// pointer that is null from the start also counts as gone.
bool gone(const QPointer<FPPopoverController>& p)
{
    return testsupport::waitFor([&] {
        // Processing events by hand does not run deleteLater requests posted outside an event
        // loop, so each poll delivers them itself. Without this the pointer could stay set until
        // the wait runs out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return p.isNull();
    });
}

// The result is used directly as a click position in the table's viewport, with no scroll offset
// applied, so it suits rows that are in view while the table is unscrolled.
QPoint rowCentre(platform::TableView* table, int row)
{
    return table->rectForRowAtIndexPath(platform::IndexPath{0, row}).center();
}

} // namespace

// Feeds plain numbers to the static placement function, so no window or widget is involved and
// each row can be checked by hand.
TEST(FPPopoverPlacement, Table)
{
    struct Case {
        const char* name;
        QRectF sender;
        QSizeF parent;
        QSizeF content;
        // A bit mask built from the same values as arrow: 15 allows all four directions, 3 allows
        // only 1 and 2, and a single bit forces that direction.
        int permitted;
        // The side the bubble lands on follows from this value: 1 puts it below the sender, 2
        // above, 4 to the right and 8 to the left.
        int arrow;
        QRectF frame;
    };
    const QSizeF phone(390, 844);
    const QSizeF small(260, 260);
    // The bubble is centred on the sender, then held inside the parent. "Near the bottom": the
    // sender's middle is 122, 122 - 130 = -8 becomes x 0, and y is 780 - 260 = 520. "Right edge":
    // 368 - 130 = 238 is pulled back to 390 - 260 = 130; there is 400 of room both above and
    // below, and the tie goes above. "Forced above" has only 50 over the sender, so the height is
    // cut to 50. "Forced left" would start at 10 - 260 = -250, so x becomes 0 and the width stays
    // 260.
    const Case cases[] = {
        // More room above: bubble above, arrow down, kept on screen at x 0.
        {"near the bottom", {100, 780, 44, 44}, phone, small, 15, 2, {0, 520, 260, 260}},
        {"near the top", {100, 50, 44, 44}, phone, small, 15, 1, {0, 94, 260, 260}},
        {"centred below", {173, 50, 44, 44}, phone, small, 15, 1, {65, 94, 260, 260}},
        // At the right edge: moved left until its right edge meets the screen's.
        {"right edge", {346, 400, 44, 44}, phone, small, 15, 2, {130, 140, 260, 260}},
        // Wider than the screen: cut to the screen width at x 0.
        {"too wide", {173, 600, 44, 44}, phone, {500, 260}, 15, 2, {0, 340, 390, 260}},
        // Wide and low: beside the sender, cut to the screen's height.
        {"beside, to the right", {10, 128, 44, 44}, {1024, 300}, {300, 500}, 15, 4, {54, 0, 300, 300}},
        {"beside, to the left", {970, 128, 44, 44}, {1024, 300}, {300, 200}, 15, 8, {670, 50, 300, 200}},
        // Permitted directions win over the room.
        {"forced above", {100, 50, 44, 44}, phone, small, 2, 2, {0, 0, 260, 50}},
        {"forced left", {10, 128, 44, 44}, {1024, 768}, small, 8, 8, {0, 20, 260, 260}},
        {"vertical only", {10, 128, 44, 44}, {1024, 300}, {300, 100}, 3, 2, {0, 28, 300, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Placement p = FPPopoverController::placement(c.sender, c.parent, c.content, c.permitted);
        EXPECT_EQ(p.arrow, c.arrow);
        EXPECT_EQ(p.frame, c.frame);
    }
}

// Checks how the arrow's side takes 20 points from the inner layout. The title and list start 20
// lower for arrow 1, the list ends 20 higher for 2, starts 20 further right for 4 and ends 20
// earlier for 8.
TEST(FPPopoverView, ListAndTitleFramesByArrow)
{
    struct Case {
        int arrow;
        QString title;
        QRect list;
        QRect title_;
        bool titleShown;
    };
    // With H = 260 and a title, arrow 2 puts the list at 50 with height 180, ending at 230 and
    // leaving 30 below it. Arrow 1 starts it at 70 and ends it at 250, leaving 10.
    const int W = 260, H = 260;
    const Case cases[] = {
        {1, QStringLiteral("Menu"), {10, 70, W - 18, H - 80}, {10, 30, W - 20, 35}, true},
        {2, QStringLiteral("Menu"), {10, 50, W - 20, H - 80}, {10, 10, W - 20, 35}, true},
        {4, QStringLiteral("Menu"), {30, 50, W - 40, H - 60}, {10, 10, W - 20, 35}, true},
        {8, QStringLiteral("Menu"), {10, 50, W - 40, H - 60}, {10, 10, W - 20, 35}, true},
        // No title: no button, and the list takes its 30 points.
        {1, QString(), {10, 40, W - 18, H - 50}, {10, 30, W - 20, 0}, false},
        {2, QStringLiteral(""), {10, 20, W - 20, H - 50}, {10, 10, W - 20, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrow);
        FPPopoverView bubble(QRect(0, 0, W, H));
        auto* list = new QWidget;
        bubble.addContentView(list);
        bubble.setTitle(c.title);
        // The arrow is set last, after list and title, so the frames read below come from a bubble
        // that has all three.
        bubble.setArrowDirection(c.arrow);
        EXPECT_EQ(list->geometry(), c.list);
        EXPECT_EQ(bubble.titleButton()->geometry(), c.title_);
        // The bubble itself is never shown here, so isVisible would be false in every case.
        // isVisibleTo asks whether the button would appear if the bubble did.
        EXPECT_EQ(bubble.titleButton()->isVisibleTo(&bubble), c.titleShown);
        EXPECT_EQ(bubble.titleButton()->title(), c.title);
    }
}

TEST(FPPopoverController, MenuOverTheTopScreenPointsAtItsSender)
{
    WidgetScreen screen;
    Opener opener;
    QWidget* sender = addSender(screen.view(), QRect(300, 780, 80, 44));
    QPointer<FPPopoverController> popover = FPPopoverController::createPopoverControlerAndShowForMenu(
        {QStringLiteral("console"), QStringLiteral("commandLine")}, sender, &opener);
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->parentView(), screen.view());
    EXPECT_EQ(popover->view()->geometry(), screen.view()->rect());
    FPPopoverView* bubble = popover->contentView();
    EXPECT_EQ(bubble->arrowDirection(), 2);
    // The sender's middle is 300 + 40 = 340, and 340 - 130 = 210 would run off a 390 wide screen,
    // so x is held at 130. The bottom edge, 520 + 260, meets the sender's top at 780.
    EXPECT_EQ(bubble->geometry(), QRect(130, 520, 260, 260));
    EXPECT_EQ(bubble->title(), CLanguageManager::getGlobalValueByKey(QStringLiteral("menu")));
    // The arrow aims at the middle of the sender.
    EXPECT_DOUBLE_EQ(bubble->relativeOrigin().x() + bubble->x(), 340);
    // This is the sender's centre in screen coordinates: 300 + 80 / 2 and 780 + 44 / 2. It stays
    // there although the bubble was moved sideways, which is why the arrow is off the bubble's
    // middle.
    EXPECT_EQ(popover->origin(), QPointF(340, 802));
    // A menu does not report that it was shown.
    EXPECT_TRUE(opener.log.isEmpty());

    // A row choice goes to the delegate and closes the popover.
    platform::TableView* table = popover->viewController()->tableView();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowCentre(table, 1));
    // The row's bare name is the only entry: unlike a file list, a menu opened this way adds no
    // "dismissed" after the choice.
    EXPECT_EQ(opener.log, QStringList{QStringLiteral("menu:commandLine")});
    EXPECT_TRUE(gone(popover));
    // The bubble must go together with its controller; one left behind in the screen's view would
    // still be found here.
    EXPECT_EQ(screen.view()->findChildren<FPPopoverView*>().size(), 0);
}

TEST(FPPopoverController, TouchOutsideClosesWithoutAnimation)
{
    WidgetScreen screen;
    Opener opener;
    QWidget* sender = addSender(screen.view(), QRect(20, 60, 80, 44));
    QPointer<FPPopoverController> popover = FPPopoverController::createPopoverControlerAndShow(
        {QStringLiteral("a.py"), QStringLiteral("b.py")}, CFunction::getSaveGroupPath(QStringLiteral("script")),
        sender, &opener);
    ASSERT_TRUE(popover);
    // The sender's top is at 60 and its bottom at 104 on an 844 high screen, so there is far more
    // room below.
    EXPECT_EQ(popover->contentView()->arrowDirection(), 1);
    // A file list hears its own presentation.
    EXPECT_EQ(opener.log, QStringList{QStringLiteral("presented:self")});
    // Drops the presentation entry, so the final check sees only what the touches caused.
    opener.log.clear();

    // A touch inside the bubble keeps it.
    QTest::mouseClick(popover->contentView(), Qt::LeftButton, {}, QPoint(130, 15));
    QApplication::processEvents();
    EXPECT_TRUE(popover);

    // Outside: dismissed on the next turn, and the file list's delegate is told.
    QTest::mouseClick(popover->touchView(), Qt::LeftButton, {}, QPoint(300, 700));
    EXPECT_TRUE(gone(popover));
    EXPECT_EQ(opener.log, QStringList{QStringLiteral("dismissed")});
}

TEST(FPPopoverController, FileListTitleSelectionAndChoice)
{
    WidgetScreen screen;
    Opener opener;
    opener.current = QStringLiteral("b.py");
    const QString folder = CFunction::getSaveGroupPath(QStringLiteral("script"));
    QWidget* sender = addSender(screen.view(), QRect(150, 10, 90, 30));
    QPointer<FPPopoverController> popover = FPPopoverController::createPopoverControlerAndShow(
        {QStringLiteral("a.py"), QStringLiteral("b.py"), QStringLiteral("c.py")}, folder, sender, &opener);
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->fpTypeInfo(), FPPopoverController::KindFileList);
    // The title joins a label and the folder's display name with ":/". No label is passed here, so
    // the "justPath" text is used; the next test passes its own.
    EXPECT_EQ(popover->contentView()->title(), QStringLiteral("%1:/%2").arg(
                                                   CLanguageManager::getGlobalValueByKey(QStringLiteral("justPath")),
                                                   CFunction::changeBaseRealPathToName(folder)));

    // Shortly after it appears, the delegate's current row is selected.
    platform::TableView* table = popover->viewController()->tableView();
    // The selection arrives after the create call has returned, so it has to be waited for. Row 1
    // is where the delegate finds "b.py".
    ASSERT_TRUE(testsupport::waitFor([&] { return table->indexPathForSelectedRow() == platform::IndexPath{0, 1}; }));

    opener.log.clear();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowCentre(table, 2));
    // Both entries must be there as soon as the click returns, before the controller is destroyed:
    // first the full path made from folder and row name, then the dismissal.
    EXPECT_EQ(opener.log, (QStringList{QStringLiteral("path:%1/c.py:1").arg(folder), QStringLiteral("dismissed")}));
    EXPECT_TRUE(gone(popover));
}

TEST(FPPopoverController, FileListOutsideEveryRootIsTitledAllFiles)
{
    WidgetScreen screen;
    QWidget* sender = addSender(screen.view(), QRect(150, 10, 90, 30));
    // The null delegate also checks that a file list can be shown and dismissed with nobody
    // listening.
    QPointer<FPPopoverController> popover = FPPopoverController::createPopoverControlerAndShow(
        {QStringLiteral("x")}, QStringLiteral("/nowhere/at/all"), sender, nullptr, QStringLiteral("Note"));
    EXPECT_EQ(popover->contentView()->title(),
              QStringLiteral("Note:/") + CLanguageManager::getGlobalValueByKey(QStringLiteral("allFile")));
    popover->dismissPopoverAnimated(true);
    // An animated dismissal must end in destruction too, only possibly later, hence the wait.
    EXPECT_TRUE(gone(popover));
}

TEST(FPPopoverController, TitleButtonChangesThePathWhenTheDelegateHandlesIt)
{
    // Each pass gets its own screen, delegate and popover, so the one left open by a refusal
    // cannot affect another pass.
    for (bool handles : {true, false}) {
        SCOPED_TRACE(handles);
        WidgetScreen screen;
        Opener opener;
        opener.handlesChangePath = handles;
        QWidget* sender = addSender(screen.view(), QRect(150, 10, 90, 30));
        QPointer<FPPopoverController> popover = FPPopoverController::createPopoverControlerAndShow(
            {QStringLiteral("a.py")}, CFunction::getSaveGroupPath(QStringLiteral("script")), sender, &opener);
        // Creating a file list has already logged its presentation; clearing it leaves only the
        // title click's effects.
        opener.log.clear();
        platform::Button* title = popover->contentView()->titleButton();
        QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
        if (handles) {
            EXPECT_EQ(opener.log, (QStringList{QStringLiteral("changePath"), QStringLiteral("dismissed")}));
            EXPECT_TRUE(gone(popover));
        } else {
            EXPECT_EQ(opener.log, QStringList{QStringLiteral("changePath")});
            EXPECT_TRUE(popover);
        }
    }
}

TEST(FPPopoverController, BigMenuReportsShownAndDismissedAndANewPopoverClosesIt)
{
    WidgetScreen screen;
    Opener titleOwner;
    QWidget* title = addSender(screen.view(), QRect(140, 0, 110, 44));
    QPointer<FPPopoverController> menu = FPPopoverController::createPopoverControlerAndShowForMenuBig(
        {QStringLiteral("console"), QStringLiteral("commandLine")}, title, &titleOwner);
    EXPECT_EQ(menu->contentView()->arrowDirection(), 1);
    // The big menu does report its presentation, unlike the plain menu, which leaves its
    // delegate's log empty.
    EXPECT_EQ(titleOwner.log, QStringList{QStringLiteral("presented:self")});

    // A second popover closes the first one, whose delegate hears that it went.
    Opener other;
    QWidget* sender2 = addSender(screen.view(), QRect(10, 400, 60, 44));
    QPointer<FPPopoverController> second =
        FPPopoverController::createPopoverControlerAndShowForMenu({QStringLiteral("zip")}, sender2, &other);
    // Nothing dismisses the first popover explicitly; creating the second is what closes it.
    // Waiting here also makes sure its last callback is in the log before that is read.
    EXPECT_TRUE(gone(menu));
    EXPECT_EQ(titleOwner.log.last(), QStringLiteral("dismissed"));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->view()->isVisible());

    QTest::mouseClick(second->touchView(), Qt::LeftButton, {}, QPoint(380, 830));
    EXPECT_TRUE(gone(second));
    // Posted events are run first so that a late callback would be caught. The first delegate must
    // not be told about a popover that belongs to another one.
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_FALSE(titleOwner.log.contains(QStringLiteral("presented:other")));
}

TEST(FPPopoverController, FollowsTheScreenWhenItTurns)
{
    WidgetScreen screen;
    // A sender kept at the bottom-right corner of its screen.
    QWidget* sender = addSender(screen.view(), QRect(300, 780, 80, 44));
    // Flexible left and top margins keep the distances to the right and bottom edges, here 390 -
    // 380 = 10 and 844 - 824 = 20.
    platform::AutoResizing::setMask(sender, platform::AutoResizing::FlexibleLeftMargin
                                                | platform::AutoResizing::FlexibleTopMargin);
    QPointer<FPPopoverController> popover =
        FPPopoverController::createPopoverControlerAndShowForMenu({QStringLiteral("a")}, sender, nullptr);
    screen.window->resize(844, 390);
    // Lets the resize reach the views before their geometry is read.
    QApplication::processEvents();
    // The kept margins give x = 844 - 10 - 80 = 754 and y = 390 - 20 - 44 = 326.
    EXPECT_EQ(sender->geometry(), QRect(754, 326, 80, 44));
    EXPECT_EQ(popover->view()->geometry(), QRect(0, 0, 844, 390));
    EXPECT_EQ(popover->touchView()->geometry(), QRect(0, 0, 844, 390));
    // More room to the left than above: beside it, cut at the bottom.
    EXPECT_EQ(popover->contentView()->geometry(), QRect(494, 218, 260, 172));
    EXPECT_EQ(popover->contentView()->arrowDirection(), 8);
    popover->dismissPopoverAnimated(false);
}

// The sender's parent is never shown and belongs to no screen. The delegate must still hear
// "dismissed", without any "presented" before it, so an owner that tracks its popover is not left
// waiting.
TEST(FPPopoverController, NoWindowMeansNoPopover)
{
    QWidget loose;
    auto* sender = new QWidget(&loose);
    Opener opener;
    QPointer<FPPopoverController> popover = FPPopoverController::createPopoverControlerAndShow(
        {QStringLiteral("a")}, QStringLiteral("/tmp"), sender, &opener);
    // Accepts both outcomes: a null result from the create call, or a controller that is destroyed
    // soon after.
    EXPECT_TRUE(gone(popover));
    EXPECT_EQ(opener.log, QStringList{QStringLiteral("dismissed")});
}

TEST(FPPopoverController, Screenshots)
{
    {
        WidgetScreen screen;
        Opener opener;
        opener.current = QStringLiteral("hello.py");
        QWidget* sender = addSender(screen.view(), QRect(140, 10, 110, 30));
        QPointer<FPPopoverController> popover = FPPopoverController::createPopoverControlerAndShow(
            {QStringLiteral("codeModel"), QStringLiteral("hello.py"),
             QStringLiteral("a_rather_long_file_name_for_the_middle_cut.py"), QStringLiteral("zeta.py")},
            CFunction::getSaveGroupPath(QStringLiteral("script")), sender, &opener);
        ASSERT_TRUE(popover);
        // The picture shows the current file selected, as it is once the list has appeared.
        platform::TableView* table = popover->viewController()->tableView();
        ASSERT_TRUE(testsupport::waitFor([&] { return table->indexPathForSelectedRow() == platform::IndexPath{0, 1}; }));
        const QImage shot = screen.shot(QStringLiteral("popover-files"));
        // The selected row is marked: its edge differs from that of the row below.
        auto rowEdge = [&](int row) {
            const QRect r = table->rectForRowAtIndexPath({0, row});
            // The sample lies two pixels in from the row's left edge at half its height. The
            // picture covers the whole window, so the viewport point is mapped to window
            // coordinates first.
            return shot.pixelColor(table->viewport()->mapTo(screen.window.get(), QPoint(r.left() + 2, r.center().y())));
        };
        EXPECT_NE(rowEdge(1), rowEdge(2));
    }
    {
        // The first screen has been destroyed at the end of its block, so the two pictures cannot
        // mix.
        WidgetScreen screen(platform::Device::Idiom::Pad);
        QWidget* sender = addSender(screen.view(), QRect(900, 700, 100, 44));
        QPointer<FPPopoverController> popover = FPPopoverController::createPopoverControlerAndShowForMenu(
            {QStringLiteral("Move"), QStringLiteral("Send to a nearby device"), QStringLiteral("Zip"),
             QStringLiteral("Delete")},
            sender, nullptr);
        ASSERT_TRUE(popover);
        const QImage shot = screen.shot(QStringLiteral("popover-menu-pad"));
        // The bubble is drawn over the screen: its title strip is not the screen's background.
        const QWidget* bubble = popover->contentView();
        // The pixel at (5, 5) serves as the background sample, so sender and bubble have to stay
        // clear of that corner.
        EXPECT_NE(shot.pixelColor(bubble->mapTo(screen.window.get(), QPoint(bubble->width() / 2, 10))),
                  shot.pixelColor(5, 5));
    }
}

TEST(FPPopoverController, FramedInTheSkinsEdgeColourNotBlack)
{
    WidgetScreen screen(platform::Device::Idiom::Pad);
    CSkinManager* skin = CSkinManager::getSkinManager();
    const QColor edge = skin->textEdgeColor();
    QWidget* sender = addSender(screen.view(), QRect(400, 10, 100, 44));
    QPointer<FPPopoverController> popover = FPPopoverController::createPopoverControlerAndShowForMenu(
        {QStringLiteral("Save"), QStringLiteral("Share")}, sender, nullptr);
    ASSERT_TRUE(popover);
    FPPopoverView* bubble = popover->contentView();
    const QImage shot = screen.shot(QStringLiteral("popover-frame"));
    const QPoint at = bubble->mapTo(screen.window.get(), QPoint(0, 0));
    // The bubble's outline, half way down its left side, takes the edge colour.
    const int midY = at.y() + bubble->height() / 2;
    // Starts at the largest possible sum of red, green and blue differences, so any sampled pixel
    // can lower it.
    int nearest = 255 * 3;
    // Keeps the best match among five pixels, since a smoothly drawn line can be blended with its
    // surroundings and need not sit exactly on the first column.
    for (int x = at.x(); x < at.x() + 5; ++x) {
        const QColor c = shot.pixelColor(x, midY);
        nearest = std::min(nearest, std::abs(c.red() - edge.red()) + std::abs(c.green() - edge.green())
                                        + std::abs(c.blue() - edge.blue()));
    }
    EXPECT_LT(nearest, 120);
    // The list's frame on a light skin is faint, nowhere near black.
    const QRect list = bubble->contentView()->geometry().translated(at);
    // Samples every seventh pixel along the row just outside the list's top edge, staying 10 short
    // of both corners. The loop below does the same down the left side.
    for (int x = list.left() + 10; x < list.right() - 10; x += 7)
        EXPECT_GT(shot.pixelColor(x, list.top() - 1).lightness(), 150) << x;
    for (int y = list.top() + 10; y < list.bottom() - 10; y += 7)
        EXPECT_GT(shot.pixelColor(list.left() - 1, y).lightness(), 150) << y;
}

TEST(FPPopoverController, ScreenshotOnADarkSkin)
{
    {
        WidgetScreen screen;
        CSkinManager* skin = CSkinManager::getSkinManager();
        // These colours go into the skin manager that getSkinManager hands out everywhere, so they
        // outlast this screen until the reset at the end.
        skin->changeBackColor(QColor(38, 42, 52), false);
        skin->changeTextColor(QColor(225, 228, 235), false);
        skin->changeTextEdgeColor(QColor(255, 170, 60), false);
        QWidget* sender = addSender(screen.view(), QRect(20, 300, 80, 44));
        FPPopoverController::createPopoverControlerAndShowForMenu(
            {QStringLiteral("Save"), QStringLiteral("Share"), QStringLiteral("Copy")}, sender, nullptr);
        const QImage shot = screen.shot(QStringLiteral("popover-dark"));
        // The bubble takes the dark bar colour, not white.
        const QColor inside = shot.pixelColor(150, 300 + 44 + 20 + 12);
        // On the 0 to 255 scale the back colour set above has a lightness of 45, while white would
        // give 255.
        EXPECT_LT(inside.lightness(), 90);
    }
    // Runs after the block has destroyed the screen and its widgets. Without it, later tests in
    // the same process would start with the dark colours.
    CSkinManager::resetForTesting();
}
