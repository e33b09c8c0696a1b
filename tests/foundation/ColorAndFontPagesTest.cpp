// The colour chooser (wheel, brightness slider, channel fields), the font
// page, the line-spacing page and the keyed colour table.
#include "appearance/CColorManagerBase.h"
#include "appearance/CSkinManager.h"
#include "appearance/RSBrightnessSlider.h"
#include "foundation/shell/CBaseViewControllerForTableView.h"
#include "foundation/shell/CChooseColorController.h"
#include "foundation/shell/CFontEditController.h"
#include "foundation/shell/CFontEditControllerDelegate.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CLineSpaceController.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/ColorWheel.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/PickerView.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/Finger.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

using testsupport::text;
using Idiom = platform::Device::Idiom;

// Starts each test with empty settings, fresh globals and English texts, and holds the window the
// pages are shown in.
class ColorFontPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UserDefaults::standard().reset();
        testsupport::resetHome();
        CGlobals::resetForTesting();
        CLanguageManager::setGlobalLanguageType(2);
    }
    void TearDown() override
    {
        m_Window.reset();
        CLanguageManager::setGlobalLanguageType(2);
    }
    // The window is made on the first call and reused after that, so the device kind has no effect
    // while a window exists. The wait lets the event loop bring the page on screen before a test
    // touches it. A failed wait is reported but the page is still returned.
    template <class Page> Page* present(Page* page, Idiom idiom = Idiom::Phone)
    {
        if (!m_Window)
            m_Window = std::make_unique<testsupport::ScreenWindow>(idiom);
        m_Window->root->presentViewController(page, false);
        EXPECT_TRUE(testsupport::waitFor([&] { return page->isOnScreen(); }));
        return page;
    }
    // Compares just the pointer and never looks into the page, which may already have been
    // deleted.
    bool closed(platform::ViewController* page)
    {
        return testsupport::waitFor([&] { return m_Window->root->presentedViewController() != page; });
    }
    std::unique_ptr<testsupport::ScreenWindow> m_Window;
};

struct ColorRecorder : CChooseColorControllerDelegate {
    void sureChooseColor(const QColor& color) override { chosen = color; }
    // Stays empty until the page confirms, so a test can tell "nothing sent" from "black sent".
    std::optional<QColor> chosen;
};

// Joins the three fields in the same form as rgb() below, so that shown and real colours can be
// compared as text.
QString shownChannels(CChooseColorController* page)
{
    return page->m_RTextField()->text() + "," + page->m_GTextField()->text() + "," + page->m_BTextField()->text();
}

QString rgb(const QColor& c)
{
    return QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue());
}

TEST_F(ColorFontPages, ChannelFieldsNormaliseAndDriveTheColour)
{
    ColorRecorder delegate;
    auto* page = present(CChooseColorController::createChooseColorController(&delegate, QColor::fromRgbF(0.5, 0.5, 0.5)));
    EXPECT_EQ(page->m_NavigationItem()->title(), text("color"));
    EXPECT_EQ(page->m_NoteSliderUse()->text(), text("clickSliderNote"));
    // Half of 255 is 127.5, and the fields show 127: the fraction is cut, not rounded.
    EXPECT_EQ(shownChannels(page), "127,127,127");

    struct Typed {
        const char* text;
        const char* shown;
    };
    // The number at the start of the text counts and is held within 0 to 255. Text without one
    // gives 0, leading zeros go, and a number too long for an int still ends at 255.
    for (const Typed& t : {Typed{"300", "255"}, Typed{"-4", "0"}, Typed{"", "0"}, Typed{"12abc", "12"},
                           Typed{"abc", "0"}, Typed{"0077", "77"}, Typed{"99999999999999999999", "255"}}) {
        SCOPED_TRACE(t.text);
        page->m_GTextField()->setText(QString::fromLatin1(t.text));
        EXPECT_EQ(page->m_GTextField()->text(), QString::fromLatin1(t.shown));
        EXPECT_EQ(page->m_SureColor().green(), QString::fromLatin1(t.shown).toInt());
    }
    // Typing key by key: the field is never more than 255.
    page->m_RTextField()->clear();
    // The field corrects itself after each key: 2, 29, then 299 becomes 255, and the last 9 makes
    // 2559, which becomes 255 again.
    QTest::keyClicks(page->m_RTextField(), "2999");
    EXPECT_EQ(page->m_RTextField()->text(), "255");

    // Labels take the contrast colour, channel by channel.
    page->m_RTextField()->setText("200");
    page->m_GTextField()->setText("50");
    page->m_BTextField()->setText("135");
    EXPECT_EQ(rgb(page->m_SureColor()), "200,50,135");
    // Each channel is raised by 120, and 255 is taken off once the sum goes above 255: 200 gives
    // 320 and so 65, 50 gives 170, 135 gives exactly 255 and stays.
    for (platform::Label* label : {page->m_RLabel(), page->m_GLabel(), page->m_BLabel()})
        EXPECT_EQ(rgb(label->textColor()), "65,170,255");
    // Both sides of the turning point: 135 gives 255, while 136 gives 256 and so 1.
    EXPECT_EQ(rgb(CChooseColorController::contrastColor(QColor(0, 135, 136))), "120,255,1");

    // Fields do not move the wheel; confirming hands the colour over.
    EXPECT_EQ(rgb(page->m_ColorPicker()->selectionColor()), "127,127,127");
    page->m_SureBarButtonItem()->trigger();
    ASSERT_TRUE(closed(page));
    ASSERT_TRUE(delegate.chosen.has_value());
    EXPECT_EQ(rgb(*delegate.chosen), "200,50,135");
}

TEST_F(ColorFontPages, WheelAndSliderMoveTheColourAndBackSendsNothing)
{
    ColorRecorder delegate;
    auto* page = present(CChooseColorController::createChooseColorController(&delegate, QColor(0, 0, 255)));
    platform::ColorWheel* wheel = page->m_ColorPicker();
    RSBrightnessSlider* slider = page->m_BrightnessSlider();
    // The slider takes its start value from the wheel, so the two agree before any touch.
    EXPECT_DOUBLE_EQ(slider->value(), wheel->brightness());
    EXPECT_EQ(slider->colorPicker(), wheel);

    // A drag ending on the right rim picks full red.
    int ended = 0;
    QObject::connect(wheel, &platform::ColorWheel::colorPickerTouchEndChangeSelection, [&] { ++ended; });
    const QPointF c = wheel->wheelCenter();
    // The finger is down from here on, and the press alone already picks the colour in the centre.
    testsupport::Finger finger(wheel, c.toPoint());
    EXPECT_EQ(shownChannels(page), "255,255,255") << "the centre is white at full brightness";
    // The finger goes 30 points past the rim; the colour is held at the rim, which gives full
    // saturation.
    finger.moveBy(wheel->wheelRadius() + 30, 0);
    // The end signal belongs to lifting the finger, not to moving it, although the colour follows
    // the move.
    EXPECT_EQ(ended, 0);
    finger.lift();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(shownChannels(page), "255,0,0");
    EXPECT_EQ(rgb(page->m_SureColor()), "255,0,0");

    // A tap far from the thumb jumps there and darkens the wheel.
    ASSERT_DOUBLE_EQ(slider->value(), 1.0);
    const int w = slider->width();
    {
        // The inner block ends this finger before the next one touches the slider.
        testsupport::Finger tap(slider, QPoint(w / 4, slider->height() / 2));
        tap.lift();
    }
    EXPECT_NEAR(slider->value(), 0.25, 0.01);
    EXPECT_NEAR(wheel->brightness(), 0.25, 0.01);
    // A quarter of 255 is 63.75, so red is expected at 64: here the value is rounded.
    EXPECT_EQ(page->m_SureColor().red(), qRound(0.25 * 255)) << rgb(page->m_SureColor()).toStdString();
    // A press within 15 points starts a drag (the slider's own, not a swipe
    // of the view under it): the thumb keeps its offset.
    {
        // Ten points beside the thumb is inside the near range, so the press itself must leave the
        // value alone.
        const int x = int(slider->thumbCenterX()) + 10;
        testsupport::Finger drag(slider, QPoint(x, slider->height() / 2));
        EXPECT_NEAR(slider->value(), 0.25, 0.01) << "a near press does not jump";
        drag.moveBy(w / 4.0, 0);
        drag.lift();
    }
    // The drag adds a quarter of the width to 0.25. Had the thumb jumped to the finger, the ten
    // points of offset would be added as well.
    EXPECT_NEAR(slider->value(), 0.5, 0.01);

    // The custom track is a black-to-white ramp.
    const QImage ramp = RSBrightnessSlider::trackImage(QSize(200, 4));
    EXPECT_EQ(qGray(ramp.pixel(0, 1)), 0);
    // Grey is 255 times x over the width, cut to a whole number: 100 of 200 gives 127.5 and so
    // 127. The last pixel is 199, which gives 253, so pure white is not reached.
    EXPECT_EQ(qGray(ramp.pixel(100, 1)), 127);
    EXPECT_EQ(qGray(ramp.pixel(199, 1)), 253);

    // Going back closes the page without calling the delegate.
    page->gotoBack();
    ASSERT_TRUE(closed(page));
    EXPECT_FALSE(delegate.chosen.has_value());
}

// Plays both sides of the delegate: it gives the page its start values and records what the page
// hands back. The recorded pair stays empty unless the page confirms.
struct FontRecorder : CFontEditControllerDelegate {
    QString name;
    int size = 0;
    int endSize = 22;
    bool code = false;
    std::optional<std::pair<QString, int>> changed;
    QString getFontName() override { return name; }
    int getFontSize() override { return size; }
    int getEndFontSize() override { return endSize; }
    void changeTextFont(const QString& n, int s) override { changed = std::make_pair(n, s); }
    bool isCodeFont() override { return code; }
};

TEST_F(ColorFontPages, FontPageOffersSizesPreselectsAndConfirms)
{
    const QStringList families = CFontEditController::fontTypes(false);
    ASSERT_GE(families.size(), 2);
    // The second entry is used because the first is the default one, which an unknown name falls
    // back to.
    const QString installed = families.value(1);
    struct Case {
        int endSize;
        int size;
        QString name;
        int sizeRows;
        int sizeRow;
        QString sure;
        int sureSize;
    };
    // Sizes run from 14 up to endSize in steps of one: 22 gives 9 rows, 34 gives 21, and size 18
    // sits in row 4. Sizes outside that range, 12 and 23 here, select row 0 and so confirm 14; a
    // family that is not installed confirms the first one.
    const Case cases[] = {
        {22, 18, installed, 9, 4, installed, 18},
        {34, 34, installed, 21, 20, installed, 34},
        {22, 12, "No Such Font", 9, 0, families.first(), 14},
        {22, 23, "No Such Font", 9, 0, families.first(), 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2/%3").arg(c.endSize).arg(c.size).arg(c.name).toStdString());
        FontRecorder delegate;
        delegate.endSize = c.endSize;
        delegate.size = c.size;
        delegate.name = c.name;
        auto* page = present(CFontEditController::createFontEditController(&delegate));
        EXPECT_EQ(page->m_NavigationItem()->title(), text("textFont"));
        EXPECT_EQ(page->m_SizePickView()->numberOfRows(), c.sizeRows);
        EXPECT_EQ(page->m_SizePickView()->selectedRow(), c.sizeRow);
        EXPECT_EQ(page->m_PickView()->rowHeight(), 45);
        // The family list takes three quarters of the joint width and the size list the rest.
        EXPECT_EQ(page->m_PickView()->width(), (page->m_PickView()->width() + page->m_SizePickView()->width()) * 3 / 4);
        auto* first = qobject_cast<platform::Label*>(page->m_PickView()->viewForRow(0));
        ASSERT_TRUE(first);
        // The first row is labelled "normal", but confirming it hands over the real family name,
        // as the cases with the unknown font show.
        EXPECT_EQ(first->text(), text("normal"));
        page->m_SurButtonItem()->trigger();
        // The page must be closed before the round ends, because its delegate lives just for this
        // round.
        ASSERT_TRUE(closed(page));
        ASSERT_TRUE(delegate.changed.has_value());
        EXPECT_EQ(delegate.changed->first, c.sure);
        EXPECT_EQ(delegate.changed->second, c.sureSize);
    }

    // Picking rows changes nothing until confirmed; cancel sends nothing.
    FontRecorder delegate;
    auto* page = present(CFontEditController::createFontEditController(&delegate));
    page->m_SizePickView()->selectRow(3);
    page->m_CancelButton()->click();
    ASSERT_TRUE(closed(page));
    EXPECT_FALSE(delegate.changed.has_value());
}

TEST_F(ColorFontPages, CodeFontsListFixedPitchFamiliesFirst)
{
    const QStringList plain = CFontEditController::fontTypes(false);
    const QStringList code = CFontEditController::fontTypes(true);
    EXPECT_EQ(code.first(), CSkinManager::systemFontName());
    // Apart from the first entry both lists have the same length: asking for code fonts changes
    // the order and drops nothing.
    EXPECT_EQ(QStringList(code).mid(1).size(), plain.size() - 1);
    int fixed = 0;
    // Counts the fixed-pitch families that follow the system font. Index 0 is skipped because that
    // font leads the list whatever its pitch.
    while (fixed + 1 < code.size() && QFontDatabase::isFixedPitch(code[fixed + 1]))
        ++fixed;
    ASSERT_GT(fixed, 0) << "the desktop has a fixed-pitch family (fonts-dejavu)";
    for (int i = fixed + 1; i < code.size(); ++i)
        EXPECT_FALSE(QFontDatabase::isFixedPitch(code[i])) << code[i].toStdString();
    // The system font stands at the front and must not turn up a second time among the families.
    EXPECT_EQ(code.count(CSkinManager::systemFontName()), 1);
}

TEST_F(ColorFontPages, LineSpacingChecksTheSettingAndSavesATap)
{
    // 30 is the largest spacing and so the last row, which lets the test see that the page scrolls
    // to the checked row.
    CSkinManager::getSkinManager()->setLineSpace(30, true);
    auto* page = present(CLineSpaceController::createLineSpaceController());
    platform::TableView* table = page->m_TableView();
    EXPECT_EQ(page->m_NavigationItem()->title(), text("lineSpace"));
    // Row numbers are the spacings themselves, 0 to 30, which makes 31 rows.
    ASSERT_EQ(table->numberOfRowsInSection(0), 31);
    // Collects all checked rows instead of stopping at the first, so a mark left on the old row
    // would be noticed.
    auto checked = [&] {
        QList<int> rows;
        for (int r = 0; r < 31; ++r)
            if (table->cellForRowAtIndexPath({0, r}).accessory == platform::TableViewCell::Accessory::Checkmark)
                rows << r;
        return rows;
    };
    EXPECT_EQ(checked(), QList<int>{30});
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 7}).text, "7");
    // The checked last row is in view.
    EXPECT_TRUE(testsupport::waitFor([&] { return table->contentOffset().y() > 0; }));
    EXPECT_TRUE(table->viewport()->rect().intersects(table->rectForRowAtIndexPath({0, 30})));

    // A tap takes effect at once: the mark moves and the setting changes without a confirm step.
    table->tapRow({0, 5});
    EXPECT_EQ(checked(), QList<int>{5});
    EXPECT_EQ(CSkinManager::getSkinManager()->getLineSpace(), 5);
    // Saved: a fresh skin reads it back.
    CSkinManager::getSkinManager()->load();
    EXPECT_EQ(CSkinManager::getSkinManager()->getLineSpace(), 5);
}

TEST_F(ColorFontPages, OpenersPresentTheFontAndLineSpacingPages)
{
    m_Window = std::make_unique<testsupport::ScreenWindow>(Idiom::Phone);
    CUseOpForPubFuncs::showLineSpacingController(m_Window->root);
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return qobject_cast<CLineSpaceController*>(m_Window->root->presentedViewController()) != nullptr; }));
    m_Window->root->dismissViewControllerAnimated(false);
    // The first page has to be gone before the root can present the next one.
    ASSERT_TRUE(testsupport::waitFor([&] { return !m_Window->root->presentedViewController(); }));

    // No delegate: the page edits the code font of the settings.
    CUseOpForPubFuncs::showFontController(m_Window->root, nullptr);
    CFontEditController* font = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        // The pointer is set inside the wait, so it is usable once the wait has succeeded. Being
        // on screen is part of the condition because the page is touched right after.
        font = qobject_cast<CFontEditController*>(m_Window->root->presentedViewController());
        return font && font->isOnScreen();
    }));
    // Without a delegate the sizes go up to 34: 14 to 34 makes 21 rows.
    EXPECT_EQ(font->m_SizePickView()->numberOfRows(), 21);
    font->m_SizePickView()->selectRow(2);
    font->sureChangeFont();
    ASSERT_TRUE(closed(font));
    // Row 2 stands for 14 + 2 = 16, which now has to be in the globals.
    EXPECT_EQ(CGlobals::getGlobals()->getTextFont(), 16);
}

// A table with a file: the base keeps none.
struct StoredColors : CColorManagerBase {
    // The name decides where save and load work.
    QString getSaveName() const override { return QStringLiteral("testcolors.plist"); }
};

TEST_F(ColorFontPages, KeyedColourTableSavesWhatPlistlibReads)
{
    CColorManagerBase memoryOnly;
    // The save flag is set, but without a file name the colour is kept in memory alone and save()
    // reports false.
    memoryOnly.setKey(1, Qt::red, true);
    EXPECT_FALSE(memoryOnly.save());
    EXPECT_EQ(memoryOnly.getColor(1), QColor(Qt::red));
    EXPECT_FALSE(memoryOnly.hasColor(2));
    EXPECT_TRUE(memoryOnly.getColor(2).isValid()) << "an absent key reads as the skin's colour";

    StoredColors table;
    table.setKey(3, QColor(255, 0, 0), false);
    // The first colour was set without saving; this call writes the whole table, so both must be
    // in the file.
    table.setKey(12, QColor(0, 0, 255), true);
    const QString path = CFunction::getSaveColorFullPath("testcolors.plist");
    // A second reader checks the file independently of the app's own. Colours are stored as
    // fractions of 1, hence the factor 255, and keys are strings, so '12' sorts before '3'.
    const auto r = testsupport::python(
        "import plistlib,sys; d=plistlib.load(open(sys.argv[1],'rb')); print(sorted((k,[round(x*255) for x in v]) for k,v in d.items()))",
        {path});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(QString::fromUtf8(r.out.trimmed()), "[('12', [0, 0, 255]), ('3', [255, 0, 0])]");

    // Read back; a short colour is white and a key that is no number is skipped.
    ASSERT_EQ(testsupport::python("import plistlib,sys; plistlib.dump({'4':[0.0],'x':[0,0,0],'5':[0,1,0]}, open(sys.argv[1],'wb'))",
                                  {path})
                  .exitCode,
              0);
    StoredColors loaded;
    loaded.load();
    EXPECT_EQ(loaded.m_ColorTable().keys(), (QList<int>{4, 5}));
    EXPECT_EQ(loaded.getColor(4), QColor(Qt::white));
    EXPECT_EQ(loaded.getColor(5), QColor(0, 255, 0));
    loaded.removeOneKey(4, true);
    // Removing key 4 saved a file with just key 5 in it; this clears the memory and leaves that
    // file, so a new table still reads 5.
    loaded.clearAllColor(false);
    StoredColors again;
    again.load();
    EXPECT_EQ(again.m_ColorTable().keys(), QList<int>{5}) << "clearing without the save flag leaves the file";
}

// The pages in both languages on both devices, for the eye.
TEST_F(ColorFontPages, ScreensInBothLanguages)
{
    for (const int language : {2, 1}) {
        for (const Idiom idiom : {Idiom::Phone, Idiom::Pad}) {
            CLanguageManager::setGlobalLanguageType(language);
            // A new window is made for each round because present() would otherwise keep the
            // device kind of the old one.
            m_Window = std::make_unique<testsupport::ScreenWindow>(idiom);
            const QString suffix = QString(language == 1 ? "-zh" : "-en") + (idiom == Idiom::Pad ? "-pad" : "-phone");
            ColorRecorder colors;
            auto* chooser = present(CChooseColorController::createChooseColorController(&colors, QColor(200, 50, 135)));
            m_Window->shot("colour-chooser" + suffix);
            chooser->gotoBack();
            ASSERT_TRUE(closed(chooser));
            FontRecorder fonts;
            // The second entry of the code list, the first family after the system font.
            fonts.name = CFontEditController::fontTypes(true).value(1);
            fonts.size = 18;
            fonts.endSize = 34;
            fonts.code = true;
            auto* font = present(CFontEditController::createFontEditController(&fonts));
            m_Window->shot("font-page" + suffix);
            font->gotoBack();
            ASSERT_TRUE(closed(font));
            auto* spacing = present(CLineSpaceController::createLineSpaceController());
            m_Window->shot("line-spacing" + suffix);
            spacing->gotoBack();
            ASSERT_TRUE(closed(spacing));
            // The window goes after its last page has closed and before the next round changes the
            // language.
            m_Window.reset();
        }
    }
}

} // namespace
