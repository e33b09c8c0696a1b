// The speech-bubble page: the outlines and tails, the picture view's size,
// the bubbles list and its styling, dragging the handle, growing text, and
// the snapshot handed back.
#include "appearance/CRemoveSuperGestureScrollView.h"
#include "editor/text/CUITextView.h"
#include "foundation/shell/CChooseColorControllerDelegate.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CScreenRegistry.h"
#include "media/screens/CBubbleController.h"
#include "media/screens/CDrawPages.h"
#include "media/screens/LVBubbleView.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/widgets/ImageView.h"
#include "tests/support/Finger.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

platform::Device::Idiom bubbleIdiom()
{
    return qEnvironmentVariable("TARNVEL_DEVICE") == QLatin1String("pad") ? platform::Device::Idiom::Pad
                                                                          : platform::Device::Idiom::Phone;
}

QString bubbleKey(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

TEST(BubbleShapes, OutlinesAreClosedChainsInTheBox)
{
    const struct {
        const QList<LVTextBubbleView::Entry>& data;
        qsizetype count;
        LVTextBubbleView::Entry first;
        bool midpoints;
    } outlines[] = {
        {LVTextBubbleView::thought_data(), 161, {63.3, 4.8, 64.9, 4.8, 66.05, 6}, false},
        {LVTextBubbleView::shout_data(), 67, {69.7, 9.8, 68.35, 12.68, 67, 15.55}, true},
    };
    for (const auto& o : outlines) {
        ASSERT_EQ(o.data.size(), o.count);
        EXPECT_EQ(o.data.first(), o.first);
        EXPECT_EQ(o.data.last(), o.data.first());
        for (qsizetype i = 0; i < o.data.size(); ++i) {
            const auto& e = o.data[i];
            for (int k = 0; k < 6; k += 2) {
                EXPECT_GE(e[k], 0) << i;
                EXPECT_LE(e[k], 75) << i;
                EXPECT_GE(e[k + 1], 0) << i;
                EXPECT_LE(e[k + 1], 50) << i;
            }
            if (i > 0) {
                EXPECT_EQ(e[0], o.data[i - 1][4]) << i;
                EXPECT_EQ(e[1], o.data[i - 1][5]) << i;
            }
            if (o.midpoints) {
                EXPECT_NEAR(e[2], (e[0] + e[4]) / 2, 0.01) << i;
                EXPECT_NEAR(e[3], (e[1] + e[5]) / 2, 0.01) << i;
            }
        }
        // The outline closes back on its start.
        EXPECT_EQ(o.data[o.count - 2][4], o.first[0]);
        EXPECT_EQ(o.data[o.count - 2][5], o.first[1]);
    }
}

TEST(BubbleShapes, TailsPointAtTheHandle)
{
    const QPointF c(100, 100);
    // Thought trails: from the pointer toward the text, at least three.
    const struct {
        QPointF target;
        QList<double> radii;
        QList<double> distances;
    } trails[] = {
        {{100, 200}, {3, 3 + 7.0 / 3, 3 + 14.0 / 3}, {0, 100.0 / 3, 200.0 / 3}},
        {{100, 0}, {3, 3 + 7.0 / 3, 3 + 14.0 / 3}, {0, 100.0 / 3, 200.0 / 3}},
        {{100 + 168, 100}, {3, 3 + 7.0 / 6, 3 + 14.0 / 6, 3 + 21.0 / 6, 3 + 28.0 / 6, 3 + 35.0 / 6},
         {0, 28, 56, 84, 112, 140}},
    };
    for (const auto& t : trails) {
        const QList<LVBubbleView::Circle> circles = LVBubbleView::thoughtTrail(c, t.target);
        ASSERT_EQ(circles.size(), t.radii.size());
        for (qsizetype k = 0; k < circles.size(); ++k) {
            EXPECT_NEAR(circles[k].radius, t.radii[k], 1e-9);
            const QPointF d = circles[k].centre - t.target;
            EXPECT_NEAR(std::hypot(d.x(), d.y()), t.distances[k], 1e-9);
            // On the line from the target toward the text.
            const QPointF toText = c - t.target;
            EXPECT_NEAR(d.x() * toText.y() - d.y() * toText.x(), 0, 1e-6);
            EXPECT_GE(d.x() * toText.x() + d.y() * toText.y(), 0);
        }
    }
    // Ellipse and shout tails: a triangle from the target to two points 15
    // beside the text centre, across the line to the target.
    const struct {
        QPointF target;
        QPointF a, b;
    } tails[] = {
        {{100, 200}, {85, 100}, {115, 100}},
        {{200, 100}, {85, 100}, {115, 100}},
        {{130, 140}, {100 - 12, 100 + 9}, {100 + 12, 100 - 9}},
    };
    for (const auto& t : tails) {
        const QList<QPointF> tri = LVBubbleView::tailTriangle(c, t.target);
        ASSERT_EQ(tri.size(), 3);
        EXPECT_EQ(tri[0], t.target);
        EXPECT_NEAR(tri[1].x(), t.a.x(), 1e-9);
        EXPECT_NEAR(tri[1].y(), t.a.y(), 1e-9);
        EXPECT_NEAR(tri[2].x(), t.b.x(), 1e-9);
        EXPECT_NEAR(tri[2].y(), t.b.y(), 1e-9);
    }
}

TEST(BubbleShapes, PictureViewSize)
{
    const QSizeF free(390, 700);
    const struct {
        QSizeF picture;
        QSizeF view;
    } cases[] = {
        {{90, 300}, free},           // too narrow: the whole free area
        {{300, 150}, free},          // too low
        {{300, 400}, {300, 400}},    // fits
        {{300, 1000}, {210, 700}},   // scaled to the free height
        {{301, 1001}, {210, 700}},   // ... cut to whole numbers
        {{1000, 1000}, {390, 390}},  // scaled to the free width
        {{1000, 1500}, {390, 585}},
    };
    for (const auto& t : cases)
        EXPECT_EQ(CBubbleController::pictureViewSize(t.picture, free), t.view) << t.picture.width();
}

class BubblePageScreen {
public:
    explicit BubblePageScreen(const QImage& picture) : screen(bubbleIdiom())
    {
        openBubblePage(picture, screen.root, [this](QImage image) { result = image; });
        EXPECT_TRUE(testsupport::waitFor([&] {
            page = qobject_cast<CBubbleController*>(screen.root->presentedViewController());
            return page && page->isOnScreen() && page->m_MenuBarView();
        }));
    }
    testsupport::ScreenWindow screen;
    CBubbleController* page = nullptr;
    std::optional<QImage> result;
};

QImage bluePicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return image;
}

TEST(BubblePage, BubblesAreAddedRemovedAndStyledOneAtATime)
{
    BubblePageScreen s(bluePicture(QSize(600, 800)));
    CBubbleController* p = s.page;
    // One bubble to start with.
    ASSERT_EQ(p->bubbleViews().size(), 1);
    LVBubbleView* first = p->bubbleView();
    p->addButtonClick();
    ASSERT_EQ(p->bubbleViews().size(), 2);
    LVBubbleView* second = p->bubbleView();
    EXPECT_NE(first, second);
    // Touching a bubble makes it the current one.
    first->redraw();
    EXPECT_EQ(p->bubbleView(), first);
    EXPECT_EQ(p->bubbleViews(), (QList<LVBubbleView*>{second, first}));

    // Shape and colours act on the current bubble.
    p->chooseOneMenuName(bubbleKey("thought"));
    EXPECT_EQ(first->bubbleType, 1u);
    EXPECT_EQ(first->textBubbleView()->bubbleType, 1u);
    EXPECT_EQ(second->bubbleType, 0u);
    QColor chosen;
    int asked = 0;
    CScreenRegistry::pages().chooseColor = [&](CChooseColorControllerDelegate* d, const QColor&) {
        ++asked;
        d->sureChooseColor(chosen);
        return nullptr;
    };
    chosen = Qt::red;
    p->paletteButtonClick();
    chosen = Qt::yellow;
    p->backPaletteButtonClick();
    chosen = Qt::darkGreen;
    p->textColorButtonClick();
    EXPECT_EQ(first->borderColor, QColor(Qt::red));
    EXPECT_EQ(first->backColor, QColor(Qt::yellow));
    EXPECT_EQ(first->textBubbleView()->backColor, QColor(Qt::yellow));
    EXPECT_EQ(first->textBubbleView()->textView()->palette().color(QPalette::Text), QColor(Qt::darkGreen));
    EXPECT_EQ(second->borderColor, QColor(Qt::black));
    p->changeTextFont(QString(), 20);
    EXPECT_EQ(p->getFontSize(), 20);
    EXPECT_EQ(p->getEndFontSize(), 34);

    // Removing takes the current one; with none left every action does
    // nothing.
    p->subButtonClick();
    EXPECT_EQ(p->bubbleViews(), QList<LVBubbleView*>{second});
    p->subButtonClick();
    EXPECT_TRUE(p->bubbleViews().isEmpty());
    p->subButtonClick();
    asked = 0;
    p->paletteButtonClick();
    p->backPaletteButtonClick();
    p->textColorButtonClick();
    p->typeButtonClick();
    p->chooseOneMenuName(bubbleKey("shout"));
    p->changeTextFont(QStringLiteral("Serif"), 30);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(p->getFontSize(), 14);
    EXPECT_TRUE(p->getFontName().isEmpty());
    CScreenRegistry::pages().chooseColor = nullptr;
}

TEST(BubblePage, HandleStopsNearTheEdgeTextEditsMovesAndGrows)
{
    BubblePageScreen s(bluePicture(QSize(600, 800)));
    LVBubbleView* b = s.page->bubbleView();
    ASSERT_NE(b, nullptr);
    LVBubblePointerView* handle = b->bubblePointerView();
    EXPECT_EQ(b->targetPoint, QRectF(handle->geometry()).center());
    // The handle sits 100 below the text (half a point off across, the
    // text part standing on whole points).
    EXPECT_NEAR(b->targetPoint.x(), b->textBubbleViewCenterPoint.x(), 0.5);
    EXPECT_EQ(b->targetPoint.y() - b->textBubbleViewCenterPoint.y(), 100);

    // Dragged far to the left, in small steps: it stops with the finger
    // (the handle's centre) within 7 points of the edge.
    const double startX = b->targetPoint.x();
    testsupport::Finger finger(handle, QPoint(25, 25));
    finger.moveBy(-(startX + 100), 0, int(startX + 100) / 2);
    finger.lift();
    EXPECT_GE(b->targetPoint.x(), 7);
    EXPECT_LT(b->targetPoint.x(), 7 + 2);

    // A click on the text part starts editing, another ends it; a drag
    // ends it and moves the part, and the bubble follows.
    LVTextBubbleView* text = b->textBubbleView();
    const auto click = [&] {
        testsupport::Finger f(text->foregroundView(), QPoint(5, 5));
        f.lift();
    };
    click();
    EXPECT_TRUE(testsupport::waitFor([&] { return text->isEditing(); }));
    click();
    EXPECT_FALSE(text->isEditing());
    click();
    EXPECT_TRUE(testsupport::waitFor([&] { return text->isEditing(); }));
    const QPoint before = text->pos();
    {
        testsupport::Finger f(text->foregroundView(), QPoint(10, 10));
        f.moveBy(30, 20);
        f.lift();
    }
    EXPECT_FALSE(text->isEditing());
    EXPECT_EQ(text->pos(), before + QPoint(30, 20));
    EXPECT_EQ(b->textBubbleViewCenterPoint, QRectF(text->geometry()).center());

    // A long line widens the text up to 100, then only the height grows.
    CUITextView* view = text->textView();
    QTest::keyClicks(view, QStringLiteral("hi"));
    const int shortWidth = view->width();
    QTest::keyClicks(view, QStringLiteral(" a longer line of text that does not fit in one row"));
    EXPECT_GT(view->width(), shortWidth);
    EXPECT_LE(view->width(), 100);
    const QSize wide = text->size();
    QTest::keyClicks(view, QStringLiteral(" and more words to wrap onto a further row"));
    EXPECT_EQ(text->width(), wide.width());
    EXPECT_GT(text->height(), wide.height());
    s.screen.shot(QStringLiteral("bubble-page-text"));
    // The text part stays where it was, so the bubble follows its centre.
    EXPECT_EQ(b->textBubbleViewCenterPoint, QRectF(text->geometry()).center());
}

TEST(BubblePage, ConfirmHandsBackTheSnapshot)
{
    // Narrower than 100: the picture view takes the whole free area.
    BubblePageScreen s(bluePicture(QSize(90, 300)));
    platform::ImageView* view = s.page->m_ImageView();
    const int rowH = s.page->m_MenuBarView()->height();
    EXPECT_EQ(view->size(), QSize(s.page->view()->width(), view->parentWidget()->height() - rowH));
    LVBubbleView* b = s.page->bubbleView();
    const QPoint c = b->textBubbleViewCenterPoint.toPoint();
    const QRect body = b->textBubbleView()->geometry();
    s.screen.shot(QStringLiteral("bubble-page"));
    s.page->m_OperationButtonItem()->trigger();
    ASSERT_TRUE(s.result.has_value());
    const QImage& shot = *s.result;
    EXPECT_EQ(shot.size(), view->size() * view->devicePixelRatioF());
    // White inside the body and the tail, black on the body's edge, the
    // picture elsewhere.
    EXPECT_EQ(shot.pixelColor(c), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(c + QPoint(0, 70)), QColor(Qt::white));
    int darkest = 255;
    for (int dx = -1; dx <= 1; ++dx)
        darkest = qMin(darkest, qGray(shot.pixel(body.left() + dx, c.y())));
    EXPECT_LT(darkest, 80);
    EXPECT_EQ(shot.pixelColor(c.x(), 10), QColor(Qt::blue));
    // The page goes back by itself.
    EXPECT_TRUE(testsupport::waitFor([&] { return !s.screen.root->presentedViewController(); }));
}

} // namespace
