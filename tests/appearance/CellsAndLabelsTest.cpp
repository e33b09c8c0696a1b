// The skinned rows, the line label and the labels that copy and paste.
#include "appearance/CCopyLabel.h"
#include "appearance/CImageManager.h"
#include "appearance/CMBProgressHUD.h"
#include "appearance/CMutalChooseCell.h"
#include "appearance/CMyLabel.h"
#include "appearance/CMyUseCell.h"
#include "appearance/CSkinManager.h"
#include "appearance/UICustomLineLabel.h"
#include "foundation/engine/CGlobals.h"
#include "platform/core/ColorContrast.h"
#include "platform/core/ImageRendering.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Accessory = platform::TableViewCell::Accessory;

// flushMyCellDo is called by hand after each change, because the checks read fields that it alone
// renews: the arrow image, its tint and the text colour.
TEST(MyUseCell, TheSkinsArrowFollowsTheAccessory)
{
    CMyUseCell cell;
    EXPECT_EQ(cell.accessory, Accessory::DisclosureIndicator);
    EXPECT_FALSE(cell.backgroundColor.isValid());
    cell.flushMyCellDo();
    // A null image has cache key 0, so without this stop the key comparison further down would
    // pass with no arrow at all.
    ASSERT_FALSE(cell.accessoryImage.isNull());
    EXPECT_EQ(cell.accessoryImageTint, CSkinManager::rowArrowColor());
    EXPECT_EQ(cell.textColor, CSkinManager::getSkinManager()->textColor());

    // A row that has its arrow keeps it; only the tint is renewed.
    const qint64 arrow = cell.accessoryImage.cacheKey();
    // A wrong tint is planted so that the check after the next flush proves it was written again,
    // not left over from the first call.
    cell.accessoryImageTint = Qt::red;
    cell.flushMyCellDo();
    EXPECT_EQ(cell.accessoryImage.cacheKey(), arrow);
    EXPECT_EQ(cell.accessoryImageTint, CSkinManager::rowArrowColor());

    // A check mark loses the arrow; back to the indicator, a fresh arrow.
    cell.accessory = Accessory::Checkmark;
    cell.flushMyCellDo();
    EXPECT_TRUE(cell.accessoryImage.isNull());
    cell.accessory = Accessory::DisclosureIndicator;
    cell.flushMyCellDo();
    EXPECT_FALSE(cell.accessoryImage.isNull());

    // The arrow stands out (3:1) on light and dark backgrounds and bars.
    CSkinManager* skin = CSkinManager::getSkinManager();
    for (const auto& [back, text] : {std::pair{QColor(Qt::white), QColor(0x22, 0x22, 0x22)},
                                     std::pair{QColor(0x14, 0x14, 0x14), QColor(0xb4, 0xb8, 0xb8)},
                                     std::pair{QColor(0x0b, 0x2a, 0x35), QColor(0x9a, 0xa8, 0xae)}}) {
        // Both colours go into the shared skin manager before the flush, since the cell picks up
        // its tint only when it is flushed.
        skin->changeBackColor(back, false);
        skin->changeTextColor(text, false);
        cell.flushMyCellDo();
        // The cell has one tint for both surfaces, so the same colour must reach the ratio against
        // the page and against the bar.
        for (const QColor& under : {skin->backColor(), skin->barBackColor()})
            EXPECT_GE(platform::ColorContrast::ratio(cell.accessoryImageTint, under), 3.0)
                << back.name().toStdString() << " " << under.name().toStdString();
    }
}

// How many pixels of a colour a table row shows near its right end.
int rightEndPixels(const platform::TableViewCell& value, const QColor& colour)
{
    struct Source : platform::TableViewDataSource {
        int numberOfRowsInSection(platform::TableView*, int) override { return 1; }
        void cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath&, platform::TableViewCell& c) override
        {
            c = cell;
        }
        platform::TableViewCell cell;
    } source;
    // The assignment copies only the TableViewCell part of the value, so whatever the table draws
    // must be held in the fields of that base type.
    source.cell = value;
    platform::TableView table;
    table.resize(300, 100);
    table.setRowHeight(44);
    table.setDataSource(&source);
    table.show();
    const QImage image = table.viewport()->grab().toImage();
    // k is image pixels per point. A 600 pixel wide image gives k = 2, so the scan runs from x 500
    // to the end and over y 0 to 87, which is the last 50 points of the 44 point row.
    const qreal k = image.width() / 300.0;
    int n = 0;
    for (int x = int(250 * k); x < image.width(); ++x)
        for (int y = 0; y < int(44 * k); ++y)
            n += image.pixelColor(x, y) == colour;
    return n;
}

TEST(MyUseCell, TheTableDrawsTheArrowInPlaceOfTheStandardAccessory)
{
    CMyUseCell cell;
    cell.text = "Language";
    cell.flushMyCellDo();
    // Set after the flush, which would otherwise replace the red with the skin's own arrow colour.
    cell.accessoryImageTint = Qt::red;
    EXPECT_GT(rightEndPixels(cell, Qt::red), 0);
    cell.accessory = Accessory::Checkmark;
    cell.flushMyCellDo();
    // The red tint is set again although no arrow is left: a tint without an image must draw
    // nothing, while the check mark takes its colour from tintColor.
    cell.accessoryImageTint = Qt::red;
    cell.tintColor = Qt::blue;
    EXPECT_EQ(rightEndPixels(cell, Qt::red), 0);
    EXPECT_GT(rightEndPixels(cell, Qt::blue), 0);
}

TEST(MutalChooseCell, EditingTwiceMovesTheBoxOnceAndLeavingTwiceClearsIt)
{
    // The 50 given here goes with a box centre at y 25, half of it, in each position checked
    // below.
    CMutalChooseCell cell(50);
    // The box does not exist until the first switch to editing, so code that reads it earlier must
    // expect null.
    EXPECT_EQ(cell.m_checkImageView(), nullptr);
    cell.setEditing(true, true);
    ASSERT_NE(cell.m_checkImageView(), nullptr);
    const QImage unselected = CImageManager::getOrCreatePubImage("choosebox/Unselected.png", false);
    // If the picture failed to load, the comparison with the box's image could pass with two null
    // images.
    ASSERT_FALSE(unselected.isNull());
    EXPECT_EQ(cell.m_checkImageView()->image, unselected);
    EXPECT_EQ(cell.m_checkImageView()->center, QPointF(26, 25));
    EXPECT_FALSE(cell.selectable);
    // Taken after the first call, so that a second indent added by the repeated call would show as
    // a difference.
    const int indent = cell.indentationLevel;
    cell.setEditing(true, true);
    EXPECT_EQ(cell.m_checkImageView()->center, QPointF(26, 25));
    EXPECT_EQ(cell.indentationLevel, indent);
    EXPECT_TRUE(bool(cell.paint));

    cell.setChecked(true);
    EXPECT_EQ(cell.m_checkImageView()->image, CImageManager::getOrCreatePubImage("choosebox/Selected.png", false));

    // Half the width in points, not pixels, puts the hidden box just outside the left edge: a
    // picture 20 points wide has its centre at -10 and spans -20 to 0.
    const qreal half = platform::ImageRendering::pointSize(unselected).width() / 2;
    cell.setEditing(false, false);
    // Leaving drops the check itself as well as the box, so a row chosen earlier does not start
    // the next round of editing chosen.
    EXPECT_FALSE(cell.m_checked());
    EXPECT_TRUE(cell.selectable);
    EXPECT_EQ(cell.m_checkImageView()->center, QPointF(-half, 25));
    EXPECT_EQ(cell.m_checkImageView()->alpha, 0);
    EXPECT_FALSE(bool(cell.paint));
    cell.setEditing(false, false);
    // The image has to be gone only after the second call; after the first, the alpha of 0 already
    // hides it.
    EXPECT_TRUE(cell.m_checkImageView()->image.isNull());

    // Editing again shows the unchecked box again.
    cell.setEditing(true, false);
    EXPECT_EQ(cell.m_checkImageView()->image, unselected);
    EXPECT_EQ(cell.m_checkImageView()->alpha, 1);
}

TEST(CustomLineLabel, TheLineSitsUnderOverOrThroughTheTextAsWideAsIt)
{
    struct Case {
        int type;
        Qt::Alignment alignment;
        QRectF expected;
    } cases[] = {
        {UICustomLineLabel::Bottom, Qt::AlignHCenter, {100, 38, 100, 1}},
        {UICustomLineLabel::Middle, Qt::AlignRight, {200, 20, 100, 1}},
        {UICustomLineLabel::Top, Qt::AlignLeft, {0, 2, 100, 1}},
        {UICustomLineLabel::None, Qt::AlignLeft, {}},
    };
    // The text is 100 wide in a 300 by 40 label. Centred, x is (300 - 100) / 2 = 100; right
    // aligned, 300 - 100 = 200; left aligned, 0. Bottom gives y 40 - 2 = 38, Middle 40 / 2 = 20
    // and Top 2. None yields an empty rectangle.
    for (const Case& c : cases)
        EXPECT_EQ(UICustomLineLabel::lineRectFor(c.type, c.alignment, QSizeF(300, 40), 100), c.expected) << c.type;

    // Drawn: a red underline under centred text, 2 points above the bottom.
    UICustomLineLabel label;
    label.resize(300, 40);
    label.setText("about");
    label.setAlignment(Qt::AlignCenter);
    label.setLineColor(QColor(255, 0, 0, 80)); // drawn opaque
    // The width depends on the font in use, so the checks work from the measured line and not from
    // fixed numbers.
    const QRectF line = label.lineRect();
    EXPECT_GT(line.width(), 10);
    EXPECT_DOUBLE_EQ(line.x(), (300 - line.width()) / 2);
    const QImage image = label.grab().toImage();
    const int mid = int(line.center().x());
    // Points are scaled to image pixels, so the sample still hits the line on a dense display: y
    // 38 becomes 76 in an image 80 high.
    EXPECT_EQ(image.pixelColor(mid * image.width() / 300, 38 * image.height() / 40), QColor(255, 0, 0));
    // x 10 lies left of the short centred word, so red here would mean a line across the whole
    // label.
    EXPECT_NE(image.pixelColor(10 * image.width() / 300, 38 * image.height() / 40), QColor(255, 0, 0));
}

TEST(CustomLineLabel, ATapOpensTheLinkOrElseTheText)
{
    // Declared before the label and so destroyed after it, which keeps the address given to
    // setTheDelegate valid for the label's whole life.
    struct Opener : UICustomLineLabelDelegate {
        void openUrl(const QString& url) override { opened << url; }
        QStringList opened;
    } opener;
    UICustomLineLabel label;
    label.resize(200, 30);
    label.setText("https://example.invalid/text");
    label.setTheDelegate(&opener);
    label.show();
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(50, 15));
    // The text stays as it was, so the second tap shows that a link takes precedence over it.
    label.setTheLinkURL("https://example.invalid/link");
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(50, 15));
    EXPECT_EQ(opener.opened, QStringList({"https://example.invalid/text", "https://example.invalid/link"}));
}

TEST(CopyLabel, ALongPressOffersCopyWhichPutsPlainUtf8TextOnTheClipboard)
{
    CCopyLabel label;
    label.resize(200, 30);
    label.setText("版本 1.0");
    label.show();
    EXPECT_TRUE(label.canPerformAction("copy:"));
    EXPECT_FALSE(label.canPerformAction("paste:"));
    // Emptied first, so that text left from earlier cannot satisfy the checks at the end.
    QApplication::clipboard()->clear();

    // Held still: a long press shows the menu; a short press does not.
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_EQ(label.editMenu(), nullptr);
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(20, 15));
    // The button stays down while this waits; a release sent before the menu appears would make it
    // a short press.
    ASSERT_TRUE(testsupport::waitFor([&] { return label.editMenu() != nullptr; }));
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(20, 15));
    const QList<QAction*> actions = label.editMenu()->actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0]->text(), "Copy");
    actions[0]->trigger();
    // The copy must be readable under the named type as raw bytes and also as ordinary text. The
    // sample has 6 characters but 10 bytes in UTF-8, since the two Chinese ones take 3 each, so a
    // narrower encoding would be noticed.
    EXPECT_EQ(QApplication::clipboard()->mimeData()->data("public.utf8-plain-text"), QString("版本 1.0").toUtf8());
    EXPECT_EQ(QApplication::clipboard()->text(), "版本 1.0");
    label.editMenu()->close();
}

TEST(MyLabel, AlsoPastesTheClipboardsText)
{
    CMyLabel label;
    label.setText("old");
    EXPECT_TRUE(label.canPerformAction("copy:"));
    EXPECT_TRUE(label.canPerformAction("paste:"));
    // Calling the handler directly opens the menu without waiting for a real press.
    label.handleLongPress();
    ASSERT_NE(label.editMenu(), nullptr);
    EXPECT_EQ(label.editMenu()->actions().size(), 2);
    // The clipboard is filled after the menu has opened, so the paste action has to read it when
    // triggered, not when the menu is built.
    QApplication::clipboard()->setText("new");
    // Paste comes second, after copy, so the order of the menu's actions matters here.
    label.editMenu()->actions()[1]->trigger();
    EXPECT_EQ(label.text(), "new");
    label.editMenu()->close();
}

} // namespace

// A notice with words stays long enough to read them, whatever short time
// its caller asked for; a longer text stays longer, within a bound.
TEST(ProgressHud, ANoticeStaysLongEnoughToReadIt)
{
    QWidget host;
    host.resize(400, 300);
    const QString sentence = QString(60, QLatin1Char('x'));
    struct Case {
        QString text;
        double asked;
        double atLeast;
    };
    // The short word gets the floor of 2.0. Sixty letters need 1.0 + 0.06 * 60 = 4.6. For 500
    // letters the same sum would be 31, but the bound holds it to 8.0. A caller who asks for 10.0
    // keeps it, even above that bound.
    const Case cases[] = {
        {"Saved", 1.0, 2.0},
        {sentence, 1.0, 1.0 + 0.06 * 60},
        {QString(500, QLatin1Char('x')), 1.0, 8.0},
        {"Saved", 10.0, 10.0},
    };
    for (const Case& c : cases) {
        CMBProgressHUD* hud = CMBProgressHUD::showHUDAddedTo(&host, false, c.asked, c.text);
        ASSERT_TRUE(hud);
        EXPECT_GE(hud->hideDelay(), c.atLeast - 1e-9) << c.text.size();
        EXPECT_LE(hud->hideDelay(), qMax(c.asked, 8.0));
        // Taken down before the next case, so that each notice starts on a host without one.
        CMBProgressHUD::hideHUDForView(&host, false);
    }
}
