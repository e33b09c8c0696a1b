// The skinned views: falling icons, the segmented control, the collapsible
// header and the folder crumb.
#include "appearance/CBackView.h"
#include "appearance/CExpandSectionView.h"
#include "appearance/CNoSnowBackView.h"
#include "appearance/CSkinManager.h"
#include "appearance/CustomSegmentedControl.h"
#include "appearance/DTFolderItem.h"
#include "foundation/engine/CGlobals.h"
#include "platform/widgets/Animation.h"
#include "platform/widgets/Button.h"
#include "platform/core/ColorContrast.h"
#include "platform/widgets/Label.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives the skinned widgets through simulated clicks, direct timer calls and grabbed pixels, and
// checks what they report or paint. The animation setting and the skin colours live in shared
// objects, so a test sets them before it builds the widgets it checks, and turns the animation off
// or the page light again before it ends. Delegates append to a string list, which lets one
// comparison check the calls, their order and their arguments. Ticks are made by calling onTimer()
// by hand, so no test waits for real time.
TEST(BackView, IconsFallOnlyWhileTheSettingIsOn)
{
    CGlobals::resetForTesting();
    // The setting has to be in place before the view is made: the timer is checked right after
    // construction, and an explicit startTimer() must not get round the setting either.
    CGlobals::getGlobals()->setShowBackAnimation(false, true);
    CBackView off;
    EXPECT_FALSE(off.isTimerRunning());
    off.startTimer();
    EXPECT_FALSE(off.isTimerRunning());

    CGlobals::getGlobals()->setShowBackAnimation(true, true);
    CBackView on;
    on.resize(390, 844);
    on.show();
    EXPECT_TRUE(on.isTimerRunning());
    on.onTimer();
    const QList<QWidget*> icons = on.fallingIcons();
    ASSERT_EQ(icons.size(), 1);
    // The width may differ from icon to icon, so a range is checked, while the start height is
    // exact: 100 above the view's top edge.
    EXPECT_GE(icons.first()->width(), 25);
    EXPECT_LE(icons.first()->width(), 50);
    EXPECT_EQ(icons.first()->y(), -100);
    on.closeTimer();
    EXPECT_FALSE(on.isTimerRunning());
    // The view without snow never starts a timer, not even while it is made.
    CNoSnowBackView none;
    EXPECT_FALSE(none.isTimerRunning());
    none.startTimer();
    EXPECT_FALSE(none.isTimerRunning());
    // Even a tick delivered by hand must neither add an icon nor start the timer. The setting is
    // still on here, so it is the class that holds the icons back.
    none.onTimer();
    EXPECT_FALSE(none.isTimerRunning());
    EXPECT_TRUE(none.fallingIcons().isEmpty());
    CGlobals::getGlobals()->setShowBackAnimation(false, true);
}

// The icons fall behind the page: where the page's content lies, it shows
// whole, icons or not.
TEST(BackView, IconsFallBehindThePageContent)
{
    CGlobals::resetForTesting();
    CGlobals::getGlobals()->setShowBackAnimation(true, true);
    CBackView view;
    view.resize(390, 844);
    auto* content = new QWidget(&view);
    content->setGeometry(0, 200, 390, 400);
    // A plain child widget does not paint its Window colour unless this is set; an icon behind it
    // would then show through even with the right stacking.
    content->setAutoFillBackground(true);
    QPalette solid = content->palette();
    solid.setColor(QPalette::Window, QColor(10, 200, 10));
    content->setPalette(solid);
    view.show();
    int covered = 0;
    for (int i = 0; i < 20; ++i) {
        view.onTimer();
        // The newest icon is the last in the list. It is put over the content by hand, so the
        // result does not depend on how far it has fallen. x runs from 20 to 20 + 15 * 19 = 305,
        // which keeps an icon of up to 50 inside the 390 wide view.
        QWidget* icon = view.fallingIcons().constLast();
        icon->move(20 + 15 * i, 300);
        const QImage shot = view.grab().toImage();
        for (int y = icon->y(); y <= icon->geometry().bottom(); ++y)
            for (int x = icon->x(); x <= icon->geometry().right() && x < shot.width(); ++x)
                covered += shot.pixelColor(x, y) != QColor(10, 200, 10);
    }
    EXPECT_EQ(covered, 0);
    // A child added after the icons started still lies over them.
    auto* later = new QWidget(&view);
    later->setGeometry(0, 650, 390, 100);
    later->setAutoFillBackground(true);
    later->setPalette(solid);
    later->show();
    view.onTimer();
    QWidget* icon = view.fallingIcons().constLast();
    icon->move(100, 680);
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(testsupport::commonestColour(shot, icon->geometry()), QColor(10, 200, 10));
    int notContent = 0;
    // The later child ends at y = 650 + 100 = 750. Rows from there on belong to the bare view,
    // where the icon may show, so they are not counted.
    for (int y = icon->y(); y <= icon->geometry().bottom() && y < 750; ++y)
        for (int x = icon->x(); x <= icon->geometry().right(); ++x)
            notContent += shot.pixelColor(x, y) != QColor(10, 200, 10);
    EXPECT_EQ(notContent, 0);
    view.closeTimer();
    CGlobals::getGlobals()->setShowBackAnimation(false, true);
}

TEST(SegmentedControl, ReportsTheTappedSegmentWithItsTag)
{
    struct Delegate : CustomSegmentedControlDelegate {
        void touchDownAtSegmentIndex(long i, long tag) override { log << QStringLiteral("down %1/%2").arg(i).arg(tag); }
        void touchUpInsideSegmentIndex(long i, long tag) override { log << QStringLiteral("up %1/%2").arg(i).arg(tag); }
        QStringList log;
    } d;
    CustomSegmentedControl control(3, QSize(80, 30), {"a", "b", "c"}, &d, 7);
    control.show();
    // Three segments of 80 make 240, and the first one is selected before any click.
    EXPECT_EQ(control.size(), QSize(240, 30));
    EXPECT_EQ(control.selectedSegmentIndex(), 0);
    QTest::mouseClick(control.buttons()[1], Qt::LeftButton);
    // One click is a press and a release, so the delegate hears both, the press first, each with
    // index 1 and the control's tag 7.
    EXPECT_EQ(d.log, QStringList({"down 1/7", "up 1/7"}));
    EXPECT_EQ(control.selectedSegmentIndex(), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(control.buttons()[i]->isSelected(), i == 1);
}

// The lightest pixel of a widget as drawn over a dark page.
QColor lightestOn(QWidget* w, const QRect& area)
{
    const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Starting from black, only a strictly lighter pixel replaces the best one, so an area with
    // nothing lighter gives black. The area must lie inside the picture, since pixels are read
    // without clipping.
    QColor best(Qt::black);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(shot.pixel(x, y)) > qGray(best.rgb()))
                best = shot.pixelColor(x, y);
    return best;
}

// In a dark theme, a segment's picture (a black mark) and a field's
// placeholder are drawn in the theme's readable colours, also when the field
// is shown only after it was skinned.
TEST(SegmentedControl, PicturesAndFieldsReadInADarkTheme)
{
    CSkinManager* skin = CSkinManager::getSkinManager();
    skin->changeBackColor(QColor(0x14, 0x14, 0x14), false);
    skin->changeTextColor(QColor(0xb4, 0xb8, 0xb8), false);
    skin->changeTextEdgeColor(QColor(0x80, 0x80, 0xd0), false);
    const QColor back = skin->backColor();

    QWidget page;
    page.resize(300, 120);
    page.setStyleSheet(QStringLiteral("background: %1;").arg(back.name()));
    QImage mark(24, 24, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    // The mark is black on transparent. Painted unchanged over the dark page it would leave the
    // page itself as the lightest colour, a contrast ratio of 1, and the check below would fail.
    QPainter(&mark).fillRect(QRect(6, 6, 12, 12), Qt::black);
    auto* control = new CustomSegmentedControl(2, QSize(40, 30), {QVariant(mark), QVariant(mark)}, nullptr, 1, &page);
    auto* field = new QLineEdit(&page);
    field->setGeometry(10, 60, 200, 34);
    field->setPlaceholderText(QStringLiteral("Search"));
    // Showing a widget polishes it, and that can set its palette anew from a style sheet. Skinning
    // before show() is therefore the harder order for the placeholder colour to survive.
    CSkinManager::changeTExtFieldToNormal(field);
    page.show();
    QApplication::processEvents();

    // The limits are the WCAG AA ratios: 3 for graphics, 4.5 for normal text.
    for (platform::Button* b : control->buttons())
        EXPECT_GE(platform::ColorContrast::ratio(lightestOn(b, b->rect()), back), 3.0);
    // The palette says which colour was asked for, the grabbed pixels below say which one was
    // painted; both have to be readable.
    EXPECT_GE(platform::ColorContrast::ratio(field->palette().color(QPalette::PlaceholderText), back), 4.5);
    // Right of where the caret blinks.
    const QColor drawn = lightestOn(field, QRect(12, 8, 50, 18));
    EXPECT_GE(platform::ColorContrast::ratio(drawn, back), 4.5) << drawn.name().toStdString();
    skin->changeBackColor(Qt::white, false);
    skin->changeTextColor(QColor(0x22, 0x22, 0x22), false);
}

TEST(ExpandSection, AnOpenedHeaderReportsClosedFirst)
{
    struct Delegate : CExpandTableViewDelegate {
        void sectionHeaderView_sectionOpened(CExpandSectionView*, long s) override { log << QStringLiteral("open %1").arg(s); }
        void sectionHeaderView_sectionClosed(CExpandSectionView*, long s) override { log << QStringLiteral("close %1").arg(s); }
        QStringList log;
    } d;
    // The header starts open, so the first click closes it and the second opens it again. The 2 is
    // the section number that comes back in both reports.
    CExpandSectionView* header = CExpandSectionView::createExpandSectionView(QRect(0, 0, 320, 35), "T", 2, true, &d);
    header->show();
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(200, 10));
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(d.log, QStringList({"close 2", "open 2"}));
    delete header;
}

TEST(FolderItem, IsAsWideAsItsTitlePlus44AndReportsTaps)
{
    DTFolderItem* tapped = nullptr;
    DTFolderItem* item = DTFolderItem::itemWithFolderName("Documents", [&](DTFolderItem* i) { tapped = i; });
    EXPECT_EQ(item->height(), 44);
    // The expected width is taken from the label's own size hint, because a fixed number would
    // depend on the font in use.
    EXPECT_EQ(item->width(), item->textLable()->sizeHint().width() + 44);
    EXPECT_EQ(item->title(), QStringLiteral("Documents"));
    item->show();
    QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
    EXPECT_EQ(tapped, item);
    delete item;
}

} // namespace
