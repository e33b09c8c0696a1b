// The draggable buttons: the floating top button, the drag handles and the
// movable view; the gestures of the view below stay off during a drag.
#include "appearance/CControlPlaces.h"
#include "appearance/CMoveButtonDelegate.h"
#include "appearance/CRemoveSuperGestureScrollView.h"
#include "appearance/CSkinManager.h"
#include "appearance/HSCButton.h"
#include "appearance/LVMovableView.h"
#include "appearance/MoveButton.h"
#include "appearance/MoveButtonJustX.h"
#include "foundation/engine/CGlobals.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/GestureRecognizer.h"
#include "platform/widgets/TableView.h"
#include "tests/appearance/WidgetScreen.h"
#include "tests/support/Finger.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

using platform::GestureRecognizer;

using testsupport::Finger;

// A screen-closing swipe on a view, counting its swipes.
struct Swipe {
    explicit Swipe(QWidget* view)
    {
        recognizer = new platform::SwipeGestureRecognizer([this](GestureRecognizer*) { ++count; }, view);
        recognizer->setDirection(platform::SwipeGestureRecognizer::Right | platform::SwipeGestureRecognizer::Left);
        recognizer->addToView(view);
    }
    platform::SwipeGestureRecognizer* recognizer;
    int count = 0;
};

class HSCButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetHome();
        CGlobals::resetForTesting();
        screen = std::make_unique<WidgetScreen>();
    }
    void TearDown() override
    {
        HSCButton::setTapHandler({});
        screen.reset(); // takes the button along
    }
    std::unique_ptr<WidgetScreen> screen;
};

TEST_F(HSCButtonTest, FirstUseSitsAtTheDefaultPlaceAndAWobblyTapOpensTheMenu)
{
    QList<QPair<QWidget*, QPointF>> taps;
    HSCButton::setTapHandler(
        [&](QWidget* view, const QPointF& point, platform::ViewController*) { taps.append({view, point}); });
    HSCButton* b = HSCButton::getHscButton(screen->view(), screen->root);
    // Never placed: in the lower right corner, clear of the first column of
    // a list (icons and check marks) that its saved default would cover.
    const QSize size = screen->view()->size();
    EXPECT_EQ(b->geometry(), QRect(size.width() - 70, size.height() - 70, 60, 60));
    b->move(0, 150);
    EXPECT_EQ(b->parentWidget(), screen->view());
    EXPECT_EQ(b->viewController(), screen->root);
    EXPECT_FALSE(b->toolTip().isEmpty());
    EXPECT_EQ(HSCButton::getHscButton(nullptr, screen->root), b);

    Finger f(b, QPoint(30, 30));
    f.moveBy(4, -4);
    f.lift();
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps[0].first, screen->view());
    EXPECT_EQ(taps[0].second, QPointF(30, 180));
    EXPECT_EQ(b->pos(), QPoint(0, 150));
    EXPECT_FALSE(b->isMove());
}

// A plain circle over the console reads as a stray spot: the button carries
// a mark that stands out from its colour, light or dark.
TEST_F(HSCButtonTest, TheButtonShowsAMarkThatStandsOutFromItsColour)
{
    HSCButton* b = HSCButton::getHscButton(screen->view(), screen->root);
    for (const QColor& back : {b->backgroundColor(), QColor(Qt::white), QColor(0x10, 0x10, 0x30)}) {
        SCOPED_TRACE(back.name().toStdString());
        b->setBackgroundColor(back);
        const QImage shot = b->grab().toImage();
        const qreal k = shot.width() / qreal(b->width());
        const QColor centre = shot.pixelColor(QPoint(30, 30) * k);
        const QColor edge = shot.pixelColor(QPoint(30, 5) * k);
        EXPECT_GE(CSkinManager::contrastRatio(centre, edge), 3.0) << centre.name().toStdString() << " on "
                                                                  << edge.name().toStdString();
    }
}

// Rows with a picture on the left and a chevron on the right.
struct ChevronRows : platform::TableViewDataSource {
    int numberOfRowsInSection(platform::TableView*, int) override { return 40; }
    void cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& path,
                               platform::TableViewCell& cell) override
    {
        cell.text = QStringLiteral("row %1").arg(path.row);
        QImage icon(24, 24, QImage::Format_ARGB32);
        icon.fill(Qt::darkGreen);
        cell.image = icon;
        cell.accessory = platform::TableViewCell::Accessory::DisclosureIndicator;
    }
};

// Never moved, the button rests where it covers no control: not a bar's
// buttons in the lower right corner, not a list's pictures or chevrons,
// and not a row of keys that comes up later under it.
TEST_F(HSCButtonTest, ItsRestingPlaceCoversNoControlAsControlsComeAndGo)
{
    QWidget* view = screen->view();
    const QSize size = view->size();
    ChevronRows rows;
    auto* table = new platform::TableView(platform::TableView::Style::Plain, view);
    table->setDataSource(&rows);
    table->setGeometry(0, 0, size.width(), size.height() - 50);
    QList<platform::Button*> bar;
    for (int i = 0; i < 4; ++i) {
        auto* b = new platform::Button(view);
        b->setGeometry(size.width() - (i + 1) * 60, size.height() - 46, 50, 40);
        bar << b;
    }
    // A row's switch, which scrolls with the rows.
    auto* rowSwitch = new platform::Button(table->viewport());
    rowSwitch->setGeometry(size.width() - 130, 40, 50, 30);
    table->show();
    rowSwitch->show();
    for (platform::Button* b : bar)
        b->show();
    QApplication::processEvents();

    HSCButton* b = HSCButton::getHscButton(view, screen->root);
    auto coversNothing = [&] {
        const QList<QRect> controls = CControlPlaces::controlRects(view, CControlPlaces::Lists::RowControls, b);
        return CControlPlaces::coveredArea(b->geometry(), controls) == 0;
    };
    EXPECT_TRUE(b->isResting());
    EXPECT_TRUE(coversNothing()) << b->x() << "," << b->y();
    EXPECT_TRUE(view->rect().contains(b->geometry()));
    EXPECT_TRUE(b->geometry().right() < size.width() - 130 || b->x() > size.width() - 80)
        << "under the column of the row's switch at " << b->x();
    // Still low on the right: above the bar, left of the switches and chevrons.
    EXPECT_GT(b->x(), size.width() / 3);
    EXPECT_GT(b->y(), size.height() / 2);

    // A row of keys comes up where the button rests.
    auto* keys = new QWidget(view);
    CControlPlaces::markAsControl(keys);
    keys->setGeometry(0, b->y() - 10, size.width(), 80);
    keys->show();
    // It knows at once that it must find its place again, and does so.
    EXPECT_TRUE(b->isPlacePending());
    ASSERT_TRUE(testsupport::waitFor([&] { return !b->isPlacePending(); }));
    EXPECT_TRUE(coversNothing()) << b->x() << "," << b->y();

    // Once the user has put it somewhere, it stays there.
    b->move(20, 20);
    b->checkPoint(true);
    EXPECT_FALSE(b->isResting());
    keys->move(0, 0);
    QApplication::processEvents();
    EXPECT_EQ(b->pos(), QPoint(20, 20));
}

// The rest place: the free place nearest the wanted one; where none is
// free, the one that covers least.
TEST(ControlPlaces, FreePlaceIsTheNearestClearPlaceOrTheLeastCovered)
{
    const QSize area(400, 300), box(60, 60);
    const QPoint corner(330, 230);
    EXPECT_EQ(CControlPlaces::freePlace(area, box, {}, corner), QRect(corner, box));
    const QRect bar(0, 250, 400, 50);
    const QRect chevrons(340, 0, 60, 250);
    const QRect at = CControlPlaces::freePlace(area, box, {bar, chevrons}, corner);
    EXPECT_EQ(CControlPlaces::coveredArea(at.adjusted(-4, -4, 4, 4), {bar, chevrons}), 0);
    EXPECT_EQ(at.bottomRight(), QPoint(340 - 4 - 1, 250 - 4 - 1));
    // Everything taken: the least covered place, inside the area.
    const QRect most(0, 0, 400, 280);
    const QRect full = CControlPlaces::freePlace(area, box, {most}, corner);
    EXPECT_TRUE(QRect(QPoint(), area).contains(full));
    EXPECT_EQ(full.bottom(), 299);
}

TEST_F(HSCButtonTest, ADragPastTheEdgeStopsAtItSavesThePlaceAndKeepsTheScreenFromClosing)
{
    Swipe swipe(screen->view());
    int taps = 0;
    HSCButton::setTapHandler([&](QWidget*, const QPointF&, platform::ViewController*) { ++taps; });
    HSCButton* b = HSCButton::getHscButton(screen->view(), screen->root);
    const int w = screen->view()->width();
    b->move(0, 150);

    Finger f(b, QPoint(30, 30));
    f.moveBy(w, 20, 10);
    // While the finger is down the screen's gestures are off.
    EXPECT_TRUE(GestureRecognizer::recognizers(screen->view()).isEmpty());
    EXPECT_EQ(b->m_SuperViewGestures(), QList<GestureRecognizer*>{swipe.recognizer});
    f.lift();
    EXPECT_EQ(GestureRecognizer::recognizers(screen->view()), QList<GestureRecognizer*>{swipe.recognizer});
    EXPECT_EQ(swipe.count, 0);
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(b->geometry(), QRect(w - 60, 170, 60, 60));
    EXPECT_EQ(CGlobals::getGlobals()->getPointX(), w - 60);
    EXPECT_EQ(CGlobals::getGlobals()->getPointY(), 170);

    // The screen's swipe works again.
    GestureRecognizer::simulateDrag(screen->view(), QPoint(50, 500), QPoint(250, 505));
    EXPECT_EQ(swipe.count, 1);

    // A new record of the settings (a restart) finds the saved place.
    screen.reset();
    CGlobals::resetForTesting();
    screen = std::make_unique<WidgetScreen>();
    EXPECT_EQ(HSCButton::getHscButton(screen->view(), screen->root)->pos(), QPoint(w - 60, 170));
}

TEST_F(HSCButtonTest, ADragAlsoKeepsThePanOfAViewAroundTheScreenOff)
{
    // A screen inside a view that slides its panes with a pan.
    QWidget frame;
    frame.resize(400, 600);
    int pans = 0;
    auto* pan = new platform::PanGestureRecognizer([&](GestureRecognizer*) { ++pans; }, &frame);
    pan->addToView(&frame);
    auto* pane = new QWidget(&frame);
    pane->setGeometry(frame.rect());
    frame.show();
    HSCButton* b = HSCButton::getHscButton(pane, nullptr);
    b->move(0, 150);
    Finger f(b, QPoint(30, 30));
    f.moveBy(150, 0, 6);
    EXPECT_TRUE(GestureRecognizer::recognizers(&frame).isEmpty());
    f.lift();
    EXPECT_EQ(pans, 0);
    EXPECT_EQ(b->pos(), QPoint(150, 150));
    EXPECT_EQ(GestureRecognizer::recognizers(&frame), QList<GestureRecognizer*>{pan});
}

TEST_F(HSCButtonTest, ATurnExchangesXAndYOfAButtonBeyondTheNewEdge)
{
    struct Case {
        QPoint at;
        QSize screen;
        QPoint expected;
    } cases[] = {
        {{300, 500}, {667, 375}, {500, 300}}, // below the new bottom
        {{300, 100}, {320, 480}, {100, 300}}, // right of the new right edge: exchanged, then kept inside
        {{10, 150}, {667, 375}, {10, 150}},   // inside: stays
        {{0, 700}, {667, 375}, {607, 0}},     // exchanged past the right edge: kept inside
    };
    for (const Case& c : cases) {
        QWidget view;
        view.resize(1000, 1000);
        HSCButton* b = HSCButton::getHscButton(&view, nullptr);
        b->move(c.at);
        view.resize(c.screen);
        HSCButton::changeHscButtonFrame();
        EXPECT_EQ(b->pos(), c.expected) << c.at.x() << "," << c.at.y();
    }
}

TEST_F(HSCButtonTest, AResizedWindowTakesADraggedButtonBackInside)
{
    HSCButton* b = HSCButton::getHscButton(screen->view(), screen->root);
    const QSize size = screen->view()->size();
    Finger f(b, QPoint(30, 30));
    f.moveBy(size.width(), size.height(), 10);
    f.lift();
    EXPECT_EQ(b->geometry().bottomRight(), QPoint(size.width() - 1, size.height() - 1));
    // Narrower and shorter, still upright: no turn, but the button comes back.
    screen->window->resize(size.width() - 50, size.height() - 100);
    ASSERT_TRUE(testsupport::waitFor([&] { return screen->view()->size() == size - QSize(50, 100); }));
    EXPECT_TRUE(testsupport::waitFor([&] { return screen->view()->rect().contains(b->geometry()); }));
    EXPECT_EQ(b->geometry().bottomRight(), QPoint(size.width() - 51, size.height() - 101));
}

TEST_F(HSCButtonTest, ClearedButtonKeepsItsPlaceForTheNextTime)
{
    HSCButton* b = HSCButton::getHscButton(screen->view(), screen->root);
    b->move(40, 300);
    HSCButton::clearHscButton();
    EXPECT_EQ(b->parentWidget(), nullptr);
    EXPECT_EQ(HSCButton::getHscButtonOnly(), b);
    EXPECT_EQ(HSCButton::getHscButton(screen->view(), screen->root), b);
    EXPECT_EQ(b->pos(), QPoint(40, 300));
    EXPECT_TRUE(b->isVisible());
}

// A tab strip: a scroll area whose content is 500 wide, one 100-wide tab at
// x 200 with its handle, and a screen view with a gesture behind.
struct Strip : CMoveButtonDelegate {
    Strip()
    {
        screen.resize(400, 300);
        scroll = new QScrollArea(&screen);
        scroll->setGeometry(0, 0, 300, 40);
        auto* content = new QWidget;
        content->resize(500, 40);
        scroll->setWidget(content);
        tab = new QWidget(content);
        tab->setGeometry(200, 2, 100, 34);
        handle = new MoveButtonJustX(tab);
        handle->setGeometry(tab->rect());
        handle->setGestView(&screen, tab, this);
        QObject::connect(handle, &QAbstractButton::clicked, handle, [this] { ++taps; });
        screen.show();
    }
    void moveButtonMoved(MoveButton*) override
    {
        ++moves;
        maxRight = qMax(maxRight, tab->geometry().right());
        minLeft = qMin(minLeft, tab->x());
    }
    void moveButtonMoveEnd(MoveButton*) override { ++ends; }
    QWidget screen;
    QScrollArea* scroll;
    QWidget* tab;
    MoveButtonJustX* handle;
    int moves = 0, ends = 0, taps = 0;
    int maxRight = 0, minLeft = 1000;
};

TEST(MoveButtonJustX, DragsItsTabSidewaysWithinTheStripWithTheScreenGesturesOff)
{
    Strip s;
    Swipe swipe(&s.screen);
    Finger f(s.handle, QPoint(50, 17));
    f.moveBy(40, 30);
    EXPECT_EQ(s.tab->pos(), QPoint(240, 2));
    EXPECT_TRUE(GestureRecognizer::recognizers(&s.screen).isEmpty());
    EXPECT_DOUBLE_EQ(s.handle->scale(), 1.1);
    f.moveBy(1000, 0, 10);
    f.lift();
    EXPECT_EQ(s.tab->pos(), QPoint(400, 2));
    EXPECT_LE(s.maxRight, 499);
    EXPECT_GT(s.moves, 0);
    EXPECT_EQ(s.ends, 1);
    EXPECT_EQ(s.taps, 0);
    EXPECT_DOUBLE_EQ(s.handle->scale(), 1.0);
    EXPECT_EQ(GestureRecognizer::recognizers(&s.screen), QList<GestureRecognizer*>{swipe.recognizer});
    EXPECT_EQ(swipe.count, 0);

    Finger back(s.handle, QPoint(50, 17));
    back.moveBy(-1000, 5, 10);
    back.lift();
    EXPECT_EQ(s.tab->pos(), QPoint(0, 2));
    EXPECT_GE(s.minLeft, 0);

    // A wobble under 5 points is a tap: the tab stays.
    Finger tap(s.handle, QPoint(50, 17));
    tap.moveBy(4, 4);
    tap.lift();
    EXPECT_EQ(s.taps, 1);
    EXPECT_EQ(s.ends, 2);
    EXPECT_EQ(s.tab->pos(), QPoint(0, 2));
}

TEST(MoveButton, ClampsItsViewInsideTheContainerWhenLetGo)
{
    QWidget container;
    container.resize(300, 200);
    auto* view = new QWidget(&container);
    view->setGeometry(100, 50, 80, 40);
    auto* button = new MoveButton(QRect(0, 0, 80, 40), view);
    CMoveButtonDelegate none;
    button->setGestView(nullptr, view, &none);
    container.show();
    Finger f(button, QPoint(10, 10));
    f.moveBy(30, 20);
    EXPECT_EQ(view->pos(), QPoint(130, 70));
    f.moveBy(500, 500, 5);
    f.lift();
    EXPECT_EQ(view->geometry(), QRect(220, 160, 80, 40));
    Finger g(button, QPoint(10, 10));
    g.moveBy(-500, -500, 5);
    g.lift();
    EXPECT_EQ(view->pos(), QPoint(0, 0));
}

TEST(LVMovableView, ReportsMovesThatKeepTheViewTwoPointsInside)
{
    // Container 300 by 200, view 100 by 50; the touch at L in the view and
    // at P in the container; the press was at (5, 5) in the view.
    struct Case {
        QPointF l, p;
        QPointF expected;
    } cases[] = {
        {{25, 15}, {45, 25}, {20, 10}},   // free move
        {{-15, 5}, {-5, 15}, {-8, 0}},    // left: the left edge stops at 2
        {{2, 5}, {3, 15}, {0, 0}},        // a view at x 1 going left: no move, never back
        {{505, 5}, {515, 15}, {188, 0}},  // right: the right edge stops at 298
        {{5, 505}, {15, 515}, {0, 138}},  // down: the bottom stops at 198
        {{5, -95}, {15, -85}, {0, -8}},   // up: the top stops at 2
        {{5, 2}, {15, 3}, {0, 0}},        // a view at y 1 going up: no move
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LVMovableView::limitedDelta(c.l, c.p, QSizeF(300, 200), QSizeF(100, 50), QPointF(5, 5)),
                  c.expected)
            << c.l.x() << "," << c.l.y();
    }

    // Driven by the mouse: the delegate moves the view; it stops 2 inside.
    struct Mover : LVMovableViewProtocol {
        void movableViewBeginMove(LVMovableView*) override { ++begins; }
        void movableView(LVMovableView* v, float dx, float dy) override { v->move(v->pos() + QPointF(dx, dy).toPoint()); }
        int begins = 0;
    } mover;
    QWidget container;
    container.resize(300, 200);
    auto* holder = new QWidget(&container);
    holder->setGeometry(container.rect());
    auto* view = new LVMovableView(holder);
    view->setGeometry(10, 10, 100, 50);
    view->setDelegate(&mover);
    container.show();
    Finger f(view, QPoint(5, 5));
    f.moveBy(600, 600, 12);
    f.lift();
    EXPECT_EQ(view->geometry().right() + 1, 298);
    EXPECT_EQ(view->geometry().bottom() + 1, 198);
    EXPECT_GT(mover.begins, 0);
}

TEST(RemoveSuperGestureScrollView, TouchesInTheRowKeepTheGesturesBelowOffUntilLifted)
{
    QWidget screen;
    screen.resize(300, 200);
    Swipe swipe(&screen);
    auto* row = new CRemoveSuperGestureScrollView(&screen);
    row->setGeometry(0, 0, 300, 50);
    auto* content = new QWidget;
    content->resize(600, 50);
    auto* button = new platform::Button(content);
    button->setGeometry(10, 5, 40, 40);
    row->setWidget(content);
    screen.show();
    Finger f(button, QPoint(20, 20));
    EXPECT_TRUE(GestureRecognizer::recognizers(&screen).isEmpty());
    f.moveBy(150, 0);
    f.lift();
    EXPECT_EQ(swipe.count, 0);
    EXPECT_EQ(GestureRecognizer::recognizers(&screen), QList<GestureRecognizer*>{swipe.recognizer});
}

} // namespace
