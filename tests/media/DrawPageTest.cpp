/*
 * Opens the real drawing page over a shown window and works it with simulated drags, button clicks
 * and direct calls. Each test that needs a page builds a DrawPageScreen, which waits until the
 * page is up and then offers the page, its canvas and whatever picture comes back. Drags are given
 * in canvas points, while the composed picture is read in its own pixels, so tests in fit mode
 * scale between the two. Application settings and the colour chooser hook are shared by the whole
 * process, so the tests that change them put them back or clear them.
 */
#include "appearance/HSCButton.h"
// The drawing page: strokes of each tool in the composed picture, the undo
// and redo history over the picture, the panels, the two size modes and the
// result handed back.
#include "foundation/shell/CChooseColorControllerDelegate.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CScreenRegistry.h"
#include "media/screens/ACEViewController.h"
#include "media/screens/CDrawPages.h"
#include "media/screens/CDrawingCanvas.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/widgets/GestureRecognizer.h"
#include "tests/support/Finger.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

#include <QPainter>
#include <QScrollArea>
#include <QSlider>

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

using Canvas = CDrawingCanvas;

// Lets one build of the tests run in either layout: the value pad picks the tablet, and another
// value or an unset variable gives the phone.
platform::Device::Idiom drawIdiom()
{
    return qEnvironmentVariable("TARNVEL_DEVICE") == QLatin1String("pad") ? platform::Device::Idiom::Pad
                                                                          : platform::Device::Idiom::Phone;
}

// The premultiplied format matches the one the tests compare composed pictures in; QImage equality
// fails when formats differ, even with equal pixels.
QImage solidPicture(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// A drag over the canvas from a to b (canvas points).
void dragOn(QWidget* canvas, QPoint a, QPoint b)
{
    // The finger moves by offsets, so the end point is turned into a distance from the start.
    // Equal points give a press and a lift without movement.
    testsupport::Finger finger(canvas, a);
    finger.moveBy(b.x() - a.x(), b.y() - a.y(), 8);
    finger.lift();
}

// The drawing page opened on a picture over a shown window, with what it
// hands back.
class DrawPageScreen {
public:
    // Opens the page and returns once it is fully shown, so tests can drag at once. An empty
    // window size leaves the choice to ScreenWindow.
    DrawPageScreen(const QImage& picture, int sizeType, QSize window = QSize())
        : screen(drawIdiom(), nullptr, window)
    {
        // The callback stores through this, so the object has to stay in place while its page is
        // open.
        openDrawPage(picture, screen.root, [this](QImage image) { result = image; }, sizeType);
        EXPECT_TRUE(testsupport::waitFor([&] {
            // The cast gives null until a page of the right type is presented, and the wait keeps
            // polling; isOnScreen then holds it back until the page has arrived.
            page = qobject_cast<ACEViewController*>(screen.root->presentedViewController());
            return page && page->isOnScreen();
        }));
        page->view()->window()->activateWindow();
        canvas = page->drawingView();
    }
    testsupport::ScreenWindow screen;
    ACEViewController* page = nullptr;
    CDrawingCanvas* canvas = nullptr;
    // Stays empty until the page hands a picture back, which tells leaving without saving from
    // handing over a picture.
    std::optional<QImage> result;
};

TEST(DrawPage, EachToolDrawsItsShapeIntoThePictureAtItsOwnSize)
{
    // The picture is twice as large as the canvas shows it: strokes land in
    // the picture's own pixels.
    DrawPageScreen s(solidPicture(QSize(600, 600), Qt::white), ACEViewController::FitMode);
    Canvas* c = s.canvas;
    // The points used below reach up to 90, so the canvas has to be wider than that for them to
    // lie on it.
    ASSERT_GT(c->width(), 100);
    // Picture pixels per canvas point. With a canvas 300 wide this is 2, and canvas point 50 is
    // read at pixel 100. One factor serves both directions because the picture is square.
    const double k = 600.0 / c->width();
    const auto px = [&](const QImage& img, double x, double y) { return img.pixelColor(int(x * k), int(y * k)); };
    c->setLineColor(Qt::red);
    c->setLineWidth(4);
    // The clean points are picked to tell similar tools apart. An outline leaves the middle 50, 50
    // white where the filled shape covers it. For the filled ellipse, 22, 22 lies inside the
    // dragged box but about 40 points from the centre, outside the radius of 30, so a rectangle
    // drawn by mistake would show.
    const struct {
        int tool;
        QPoint from, to;
        QPointF inked;  // a point the stroke covers
        QPointF clean;  // a point it leaves alone
    } cases[] = {
        {Canvas::Pen, {20, 20}, {80, 20}, {50, 20}, {50, 40}},
        {Canvas::Line, {20, 20}, {80, 80}, {50, 50}, {70, 30}},
        {Canvas::RectOutline, {20, 20}, {80, 80}, {20, 50}, {50, 50}},
        {Canvas::RectFilled, {20, 20}, {80, 80}, {50, 50}, {90, 50}},
        {Canvas::EllipseOutline, {20, 20}, {80, 80}, {50, 20}, {50, 50}},
        {Canvas::EllipseFilled, {20, 20}, {80, 80}, {50, 50}, {22, 22}},
    };
    for (const auto& t : cases) {
        // Removes the ink of the previous tool, so the count of one stroke and the clean point
        // speak for this tool alone.
        c->clear();
        c->setDrawTool(t.tool);
        dragOn(c, t.from, t.to);
        const QImage out = c->image();
        EXPECT_EQ(out.size(), QSize(600, 600)) << t.tool;
        EXPECT_EQ(px(out, t.inked.x(), t.inked.y()), QColor(Qt::red)) << "tool " << t.tool;
        EXPECT_EQ(px(out, t.clean.x(), t.clean.y()), QColor(Qt::white)) << "tool " << t.tool;
        ASSERT_EQ(c->strokes().size(), 1);
        EXPECT_EQ(c->strokes().first().tool, t.tool);
    }
    // A shape of no extent is no step; opacity blends with the picture.
    c->clear();
    // Press and lift at the same point give a rectangle without width or height, which must not
    // enter the history as an invisible step.
    c->setDrawTool(Canvas::RectFilled);
    dragOn(c, {30, 30}, {30, 30});
    EXPECT_TRUE(c->strokes().isEmpty());
    c->setLineAlpha(0.5);
    dragOn(c, {20, 20}, {80, 80});
    // Half red over white keeps red at 255 and brings green and blue to about 127.5; the tolerance
    // takes up rounding.
    const QColor half = px(c->image(), 50, 50);
    EXPECT_NEAR(half.red(), 255, 1);
    EXPECT_NEAR(half.green(), 128, 2);
    EXPECT_NEAR(half.blue(), 128, 2);
}

// With the page gestures on (each way of closing a page by a drag), a drag
// on the canvas is a stroke under the pen and leaves the page where it is.
TEST(DrawPage, ADragOnTheCanvasDrawsWhilePageGesturesAreOn)
{
    // These settings outlive the test, so their values are kept here and put back at the end.
    CGlobals* g = CGlobals::getGlobals();
    const bool gestures = g->getIsUseGestureForEffect();
    const bool slider = g->getIsSliderToClose();
    const int effectType = g->getEffectType();
    const int effectSection = g->getEffectSection();
    // Closing by slider is tried with the current effect section, then sections 0 and 1 are tried
    // with the slider off.
    const struct {
        bool sliderToClose;
        int effectSection;
    } cases[] = {{true, effectSection}, {false, 0}, {false, 1}};
    // Guards against an empty proof: if no widget from the canvas up to its window had a
    // recognizer, there would be nothing for the stroke to compete with. One hit in the three
    // cases is enough.
    bool anyGestured = false;
    for (const auto& m : cases) {
        SCOPED_TRACE(testing::Message() << "slider " << m.sliderToClose << " section " << m.effectSection);
        // The settings go in before the page is opened, so it is built and shown under them.
        g->setIsUseGestureForEffect(true, false);
        g->setIsSliderToClose(m.sliderToClose, false);
        g->setEffectType(effectType, m.effectSection);
        DrawPageScreen s(solidPicture(QSize(600, 600), Qt::white), ACEViewController::FitMode);
        Canvas* c = s.canvas;
        for (QWidget* v = c; v; v = v->parentWidget())
            anyGestured = anyGestured || !platform::GestureRecognizer::recognizers(v).isEmpty();
        // Taken before the drag, to show afterwards that no closing gesture moved the page.
        const QPoint pageAt = s.page->view()->pos();
        c->setLineColor(Qt::red);
        c->setLineWidth(4);
        // A bend, so that a straight line between two points would miss.
        testsupport::Finger finger(c, {20, 40});
        finger.moveBy(120, 0, 6);
        finger.moveBy(0, 100, 6);
        finger.lift();
        // Both moves belong to one press, so they must end up as a single stroke.
        ASSERT_EQ(c->strokes().size(), 1);
        const double k = 600.0 / c->width();
        const QImage out = c->image();
        for (const QPoint p : {QPoint(20, 40), QPoint(80, 40), QPoint(140, 40), QPoint(140, 90), QPoint(140, 140)})
            EXPECT_EQ(out.pixelColor(int(p.x() * k), int(p.y() * k)), QColor(Qt::red)) << p.x() << "," << p.y();
        // The straight way from 20, 40 to 140, 140 passes through 80, 90, so ink there would mean
        // that the points between were lost.
        EXPECT_EQ(out.pixelColor(int(80 * k), int(90 * k)), QColor(Qt::white)) << "nothing across the bend";
        EXPECT_EQ(s.page->view()->pos(), pageAt);
        EXPECT_TRUE(s.page->isOnScreen());
    }
    EXPECT_TRUE(anyGestured) << "a page gesture competed with the canvas";
    g->setIsUseGestureForEffect(gestures, false);
    g->setIsSliderToClose(slider, false);
    g->setEffectType(effectType, effectSection);
}

TEST(DrawPage, UndoRedoAndClearNeverTouchThePicture)
{
    // A picture with detail, so that a lost or scaled picture shows.
    QImage picture = solidPicture(QSize(200, 100), Qt::white);
    {
        // The painter lives in its own block so that it has finished with the picture before the
        // page receives it.
        QPainter p(&picture);
        p.fillRect(0, 0, 100, 100, Qt::blue);
    }
    DrawPageScreen s(picture, ACEViewController::FitMode);
    Canvas* c = s.canvas;
    ACEViewController* page = s.page;
    const auto strokes = [&] { return c->strokes().size(); };
    // Undo first, redo second. The buttons are asked afresh at each call, so the pairs below
    // follow every step.
    const auto buttons = [&] { return std::pair(page->undoButton()->isEnabled(), page->redoButton()->isEnabled()); };
    EXPECT_EQ(buttons(), std::pair(false, false));
    // With no strokes the composed picture must equal the input pixel for pixel, although the
    // canvas shows it at another size.
    EXPECT_EQ(c->image(), picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));

    c->setLineColor(Qt::black);
    dragOn(c, {10, 10}, {60, 10});
    dragOn(c, {10, 30}, {60, 30});
    EXPECT_EQ(strokes(), 2);
    EXPECT_EQ(buttons(), std::pair(true, false));

    // Each undo moves one stroke over to the redo side; the undo button goes dark with the last
    // stroke while redo stays lit.
    page->undoButton()->click();
    EXPECT_EQ(strokes(), 1);
    EXPECT_EQ(buttons(), std::pair(true, true));
    page->undoButton()->click();
    EXPECT_EQ(strokes(), 0);
    EXPECT_EQ(buttons(), std::pair(false, true));
    // Everything undone: exactly the picture.
    EXPECT_EQ(c->image(), picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    page->redoButton()->click();
    EXPECT_EQ(strokes(), 1);

    // A new stroke drops what could be redone.
    dragOn(c, {10, 50}, {60, 50});
    // One stroke was redone and one is new, which makes two. The second of the original strokes
    // can't be brought back any more, so redo is off.
    EXPECT_EQ(strokes(), 2);
    EXPECT_EQ(buttons(), std::pair(true, false));

    // Clearing is a step of its own: undo brings the strokes back, and
    // the picture stays through all of it.
    page->clear();
    EXPECT_EQ(strokes(), 0);
    // Undo stays lit with no strokes on the canvas because the clearing itself can be taken back.
    EXPECT_EQ(buttons(), std::pair(true, false));
    EXPECT_EQ(c->image(), picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // If this second clear counted as a step, the undo after it would only take that back and
    // still show no strokes instead of two.
    page->clear();  // nothing to clear: no step
    page->undo();
    EXPECT_EQ(strokes(), 2);
    page->redo();
    EXPECT_EQ(strokes(), 0);
    EXPECT_EQ(buttons(), std::pair(true, false));
}

TEST(DrawPage, ConfirmHandsBackTheComposedPictureAndCloses)
{
    DrawPageScreen s(solidPicture(QSize(300, 300), Qt::white), ACEViewController::FitMode);
    // The colour comes from the colour chooser.
    CScreenRegistry::pages().chooseColor = [](CChooseColorControllerDelegate* d, const QColor& start) {
        EXPECT_EQ(start, QColor(Qt::green));  // the canvas starts green
        d->sureChooseColor(QColor(0, 0, 255));
        return nullptr;
    };
    s.page->colorChange();
    // The hook is shared, so it is emptied before other code could call it.
    CScreenRegistry::pages().chooseColor = nullptr;
    EXPECT_EQ(s.canvas->lineColor(), QColor(0, 0, 255));
    // The bar button wraps a plain button as its custom view, and that inner button shows the
    // current line colour.
    auto* swatch = qobject_cast<platform::Button*>(s.page->colorButton()->customView());
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->backgroundColor(), QColor(0, 0, 255));

    // The filled rectangle leaves a margin of 10 canvas points on each side, so the centre turns
    // blue while pixel 1, 1 keeps the white of the picture.
    s.page->rectFullButtonClick();
    dragOn(s.canvas, {10, 10}, {s.canvas->width() - 10, s.canvas->height() - 10});
    s.screen.shot(QStringLiteral("draw-page-fit"));
    // The picture is handed back within this call, so the result is checked right away; the
    // closing takes longer and is waited for.
    s.page->sureButton()->trigger();
    ASSERT_TRUE(s.result.has_value());
    EXPECT_EQ(s.result->size(), QSize(300, 300));
    EXPECT_EQ(s.result->pixelColor(150, 150), QColor(0, 0, 255));
    EXPECT_EQ(s.result->pixelColor(1, 1), QColor(Qt::white));
    EXPECT_TRUE(testsupport::waitFor([&] { return !s.screen.root->presentedViewController(); }));
}

// Leaving the drawing page asks once when strokes were drawn and not handed
// over; an untouched page, or one whose strokes were all undone, goes at once.
TEST(DrawPage, LeavingUnsavedStrokesAsksOnceWhetherToKeepThem)
{
    struct Case {
        const char* name;
        int strokes;         // drawn before leaving
        bool undoAll;        // then all undone
        const char* answer;  // the button pressed on the question; null: no question
        bool handsBack;
    };
    const Case cases[] = {
        {"untouched goes at once", 0, false, nullptr, false},
        {"all undone goes at once", 2, true, nullptr, false},
        {"drawn, don't save leaves without it", 1, false, "dontSave", false},
        {"drawn, save keeps it", 1, false, "save", true},
        {"drawn, cancel stays with it, then save keeps it", 1, false, "cancel", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawPageScreen s(solidPicture(QSize(300, 300), Qt::white), ACEViewController::FitMode);
        s.canvas->setLineColor(Qt::black);
        // The strokes lie 20 points apart, so each is a step of its own and the undo loop needs as
        // many calls.
        for (int i = 0; i < c.strokes; ++i)
            dragOn(s.canvas, {10, 10 + 20 * i}, {100, 10 + 20 * i});
        if (c.undoAll)
            for (int i = 0; i < c.strokes; ++i)
                s.page->undo();
        s.page->gotoBack();
        if (c.answer) {
            platform::AlertController* alert = platform::AlertController::topAlert();
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->message(), testsupport::text("isKeepPictureEdit"));
            // The page must still be there under the question, because nothing has been decided
            // yet.
            EXPECT_TRUE(s.screen.root->presentedViewController());
            // The button is found by its translated text, so the test works in the language the
            // application runs in.
            alert->pressAction(alert->indexOfAction(testsupport::text(c.answer)));
        }
        // Cancel closes only the question. The strokes still count as unsaved, so leaving again
        // has to ask again, and this time the answer is save.
        if (c.answer && std::string_view(c.answer) == "cancel") {
            EXPECT_EQ(platform::AlertController::topAlert(), nullptr);
            EXPECT_EQ(s.screen.root->presentedViewController(), s.page);
            EXPECT_TRUE(s.page->hasUnsavedDrawing());
            s.page->gotoBack();
            platform::AlertController* again = platform::AlertController::topAlert();
            ASSERT_TRUE(again);
            again->pressAction(again->indexOfAction(testsupport::text("save")));
        }
        // One answer settles it: no second question may follow, and in the two cases without an
        // answer none may have appeared.
        EXPECT_EQ(platform::AlertController::topAlert(), nullptr);
        EXPECT_TRUE(testsupport::waitFor([&] { return !s.screen.root->presentedViewController(); }));
        EXPECT_EQ(s.result.has_value(), c.handsBack);
        if (c.handsBack) {
            // The input was plain white, so a picture that differs from it shows that the stroke
            // was handed over too.
            EXPECT_NE(s.result->convertToFormat(QImage::Format_ARGB32_Premultiplied),
                      solidPicture(QSize(300, 300), Qt::white));
        }
    }
}

// The question dims all of the page under it, the floating button too.
TEST(DrawPage, TheQuestionOnLeavingDimsTheFloatingButton)
{
    DrawPageScreen s(solidPicture(QSize(300, 300), Qt::white), ACEViewController::FitMode);
    HSCButton* floating = HSCButton::getHscButtonOnly();
    // The button has to be visible and inside the page's view; otherwise the checks on what covers
    // it would say nothing.
    ASSERT_TRUE(floating && floating->isVisible() && s.page->view()->isAncestorOf(floating));
    // A stroke is needed first, since an untouched page closes without a question.
    s.canvas->setLineColor(Qt::black);
    dragOn(s.canvas, {10, 10}, {100, 10});
    s.page->gotoBack();
    platform::AlertController* alert = platform::AlertController::topAlert();
    ASSERT_TRUE(alert);
    // Lets pending layout and events run before the window is searched and grabbed.
    QApplication::processEvents();
    QWidget* window = s.page->view()->window();
    const QPoint centre = floating->mapTo(window, floating->rect().center());
    // childAt returns the topmost visible widget at the point, which must be the question's view
    // or something inside it.
    QWidget* top = window->childAt(centre);
    EXPECT_TRUE(top && (top == alert->view() || alert->view()->isAncestorOf(top)))
        << (top ? top->metaObject()->className() : "nothing") << " lies on top";
    // The window grab holds the button with the dimming over it, while grabbing the button alone
    // leaves the dimming out. The same spot must therefore be darker in the first.
    const QColor seen = window->grab().toImage().pixelColor(centre);
    const QColor shown = floating->grab().toImage().pixelColor(floating->rect().center());
    EXPECT_LT(seen.lightness(), shown.lightness()) << "the floating button is not dimmed";
    alert->pressAction(alert->indexOfAction(testsupport::text("dontSave")));
    EXPECT_TRUE(testsupport::waitFor([&] { return !s.screen.root->presentedViewController(); }));
}

TEST(DrawPage, PanelsShowOneAtATime)
{
    DrawPageScreen s(solidPicture(QSize(300, 300), Qt::white), ACEViewController::FitMode);
    ACEViewController* p = s.page;
    // Reads the panels in the order tool row, width slider, opacity slider. A tool row that is
    // still null counts as hidden.
    const auto shown = [&] {
        return std::tuple(p->m_MenuBarView() && p->m_MenuBarView()->isVisible(), p->lineWidthSlider()->isVisible(),
                          p->lineAlphaSlider()->isVisible());
    };
    EXPECT_EQ(shown(), std::tuple(false, false, false));
    p->toolChange();
    EXPECT_EQ(shown(), std::tuple(true, false, false));
    // No panel is closed by hand here: opening the next one has to hide the one before it, in each
    // direction tried.
    p->toggleWidthSlider();
    EXPECT_EQ(shown(), std::tuple(false, true, false));
    p->toggleAlphaSlider();
    EXPECT_EQ(shown(), std::tuple(false, false, true));
    p->toolChange();
    EXPECT_EQ(shown(), std::tuple(true, false, false));
    s.screen.shot(QStringLiteral("draw-page-tools"));
    // A tool from the row closes it and becomes the canvas's tool.
    p->m_MenuBarView()->findChild<platform::Button*>(QStringLiteral("tool4"))->click();
    EXPECT_EQ(shown(), std::tuple(false, false, false));
    // The button named tool4 has to choose the outlined ellipse, so the names in the row and the
    // tool codes must stay in step.
    EXPECT_EQ(s.canvas->drawTool(), Canvas::EllipseOutline);
    // The sliders set width and opacity.
    p->lineWidthSlider()->setValue(12);
    // The opacity slider counts in percent, so 40 becomes 0.4, while the width slider's value is
    // used as it is. Both work although their panels are hidden at this point.
    p->lineAlphaSlider()->setValue(40);
    EXPECT_EQ(s.canvas->lineWidth(), 12);
    EXPECT_DOUBLE_EQ(s.canvas->lineAlpha(), 0.4);
}

TEST(DrawPage, FitModePlacesTheCanvasCentred)
{
    // The smaller of the two side ratios sets the scale. For 1000 by 1000 in 300 by 200 that is
    // 0.2, giving 200 by 200, and x is 10 + (300 - 200) / 2 = 60. The wide picture takes 0.5 and
    // is centred downwards at 75. The small one is enlarged ten times to fill the area.
    const struct {
        QRect area;
        QSize picture;
        QRect canvas;
    } cases[] = {
        {{10, 20, 300, 200}, {1000, 1000}, {60, 20, 200, 200}},
        {{0, 0, 300, 200}, {600, 100}, {0, 75, 300, 50}},
        {{0, 0, 300, 200}, {30, 20}, {0, 0, 300, 200}},
    };
    for (const auto& t : cases)
        EXPECT_EQ(ACEViewController::fitCanvasFrame(t.area, t.picture), t.canvas) << t.picture.width();
}

TEST(DrawPage, ScrollModeShowsThePictureAtItsOwnSize)
{
    {
        // Smaller than the view: centred, no pin, the mouse draws.
        DrawPageScreen s(solidPicture(QSize(120, 80), Qt::white), ACEViewController::ScrollMode);
        QScrollArea* area = s.page->drawingScrollView();
        EXPECT_EQ(s.canvas->size(), QSize(120, 80));
        // The space left over in the viewport is split in whole points, so an odd remainder rounds
        // down.
        EXPECT_EQ(s.canvas->x(), (area->viewport()->width() - 120) / 2);
        EXPECT_EQ(s.canvas->y(), (area->viewport()->height() - 80) / 2);
        EXPECT_FALSE(s.page->drawingScrollEnableButton()->isVisible());
        dragOn(s.canvas, {10, 10}, {100, 10});
        EXPECT_EQ(s.canvas->strokes().size(), 1);
    }
    {
        // Larger: the pin shows; while scrolling is on the mouse does not
        // draw, after the pin it does.
        DrawPageScreen s(solidPicture(QSize(2000, 3000), Qt::white), ACEViewController::ScrollMode);
        EXPECT_EQ(s.canvas->size(), QSize(2000, 3000));
        // With no room left to centre in, the canvas starts at the corner of the scroll area.
        EXPECT_EQ(s.canvas->pos(), QPoint(0, 0));
        EXPECT_TRUE(s.page->drawingScrollEnableButton()->isVisible());
        EXPECT_TRUE(s.page->isScrollEnabled());
        // The same drag is made before and after the pin is pressed, so the pin alone decides
        // whether it draws.
        dragOn(s.canvas, {10, 10}, {100, 10});
        EXPECT_TRUE(s.canvas->strokes().isEmpty());
        s.page->drawingScrollEnableButton()->click();
        EXPECT_FALSE(s.page->isScrollEnabled());
        dragOn(s.canvas, {10, 10}, {100, 10});
        EXPECT_EQ(s.canvas->strokes().size(), 1);
        s.screen.shot(QStringLiteral("draw-page-scroll"));
        s.page->sure();
        ASSERT_TRUE(s.result.has_value());
        // The result has the full size of the picture, not just the part that was visible in the
        // scroll area.
        EXPECT_EQ(s.result->size(), QSize(2000, 3000));
    }
}

} // namespace
