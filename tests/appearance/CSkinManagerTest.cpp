// The skin: derived colours, measuring, skin.plist, the image lookup order,
// the chosen backgrounds kept.
#include "appearance/CImageManager.h"
#include "appearance/CSaveImage.h"
#include "appearance/CSkinManager.h"
#include "platform/core/ColorContrast.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/core/ImageRendering.h"
#include "platform/widgets/Label.h"
#include "platform/core/PlatformPaths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Checks the colours and sizes that the skin manager derives from a few chosen values, how it
// reads and writes skin.plist, and how images are looked up and chosen backgrounds kept. The
// manager reads the file when it is first asked for after a reset, so a test resets, puts the file
// in place and only then calls getSkinManager(). SkinTest clears the skin file and the shared
// managers before each of its tests. Python's plistlib serves as an independent reader and writer
// of the format. The tests of images at the end work without that fixture.
QString documents()
{
    return platform::PlatformPaths::documents();
}

class SkinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Device::setIdiom(platform::Device::Idiom::Phone);
        // Removed before the resets: the next manager would otherwise start from the skin an
        // earlier test saved.
        QFile::remove(documents() + "/skin.plist");
        CGlobals::resetForTesting();
        CSkinManager::resetForTesting();
    }
    void TearDown() override { CSkinManager::resetForTesting(); }

    // pythonDict is Python source, pasted into the script, while the path goes in as argv[1] and
    // needs no quoting. The ASSERT leaves only this helper, not the test that called it.
    void writeSkin(const QString& pythonDict)
    {
        const auto r = testsupport::python(
            "import plistlib,sys;plistlib.dump(" + pythonDict + ",open(sys.argv[1],'wb'),fmt=plistlib.FMT_BINARY)",
            {documents() + "/skin.plist"});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    }
};

TEST_F(SkinTest, BarColourDropsEachChannelByTenWithAFloorOfZero)
{
    CSkinManager* s = CSkinManager::getSkinManager();
    struct Case {
        int in;
        int bar;
    } cases[] = {{0, 0}, {10, 0}, {11, 1}, {128, 118}, {255, 245}};
    // Red and green run through the cases while blue stays at 200 and gives 190 each time. An
    // input of 10 lands exactly on 0, 0 stays there instead of going to -10, and 11 gives 1.
    for (const Case& c : cases) {
        s->changeBackColor(QColor(c.in, c.in, 200), false);
        EXPECT_EQ(s->barBackColor().red(), c.bar) << c.in;
        EXPECT_EQ(s->barBackColor().blue(), 190);
        // m_BackColorR() gives the red of the bar colour, not of the background: 118 for an input
        // of 128.
        EXPECT_EQ(s->m_BackColorR(), c.bar);
    }
}

TEST_F(SkinTest, DerivedColoursFollowTextAndEdge)
{
    CSkinManager* s = CSkinManager::getSkinManager();
    s->changeTextColor(QColor(10, 20, 30), false);
    s->changeTextEdgeColor(QColor(200, 0, 0), false);
    EXPECT_EQ(s->textNormalColor(), QColor::fromRgbF(10 / 255.0, 20 / 255.0, 30 / 255.0, 0.8));
    // The faint text is the theme's text at 35% moved until it reads on the
    // background and the bars.
    for (const QColor& back : {s->backColor(), s->barBackColor()}) {
        EXPECT_GE(platform::ColorContrast::ratio(platform::ColorContrast::over(s->textNoImportColor(), back), back), 4.5);
    }
    // An alpha kept in 8 bits is rounded: 0.15 * 255 = 38.25 becomes 38, which reads back as
    // 0.149. Such rounding costs at most 0.5 / 255, just under the tolerance of 0.002.
    EXPECT_NEAR(s->textNoMoreImportColor().alphaF(), 0.15, 0.002);
    EXPECT_NEAR(s->textHardToSeeColor().alphaF(), 0.03, 0.002);
    EXPECT_NEAR(s->clickDownTextColor().alphaF(), 0.5, 0.002);
    EXPECT_NEAR(s->borderColor().alphaF(), 0.15, 0.002);
    EXPECT_EQ(s->borderColor().rgb(), QColor(200, 0, 0).rgb());
    EXPECT_EQ(s->showTextEdgeColor(s->textEdgeColor()), s->textNoImportColor());
    EXPECT_EQ(s->showTextEdgeColor(QColor(1, 2, 3)), s->clickDownTextColor());
    // A random colour never repeats a background channel at 250 or less.
    s->changeBackColor(QColor(100, 100, 100), false);
    // A background of 100 gives 90 in m_BackColorR(), G and B, so 90 is the value to avoid. With
    // 256 values a channel, an even draw would hit it about 8 times in 2000, so a lost exclusion
    // would show.
    for (int i = 0; i < 2000; ++i) {
        const QColor c = s->randomColor();
        EXPECT_NE(c.red(), s->m_BackColorR());
        EXPECT_NE(c.green(), s->m_BackColorG());
        EXPECT_NE(c.blue(), s->m_BackColorB());
    }
}

// Lists that mark rows without a row number (the learn list among them)
// must not get a pale marker on a pale background either.
TEST_F(SkinTest, EveryRandomMarkerStandsOutFromTheBackground)
{
    CGlobals::getGlobals()->setIsNeedRandomColor(true);
    CSkinManager* skin = CSkinManager::getSkinManager();
    for (const QColor& back : {QColor(Qt::white), QColor(Qt::black), QColor(250, 240, 200)}) {
        skin->changeBackColor(back, false);
        const QColor behind = skin->specialBackColor2();
        // The colour is random, so one draw proves little; 300 draws for each background give a
        // pale one many chances to turn up.
        for (int i = 0; i < 300; ++i) {
            const QColor c = skin->cellPointcolor();
            ASSERT_GE(CSkinManager::contrastRatio(c, behind), 3.0) << c.name().toStdString() << " on "
                                                                   << behind.name().toStdString();
        }
    }
}

TEST_F(SkinTest, HeightAdditionsFollowTheFontSize)
{
    CSkinManager* s = CSkinManager::getSkinManager();
    EXPECT_EQ(CSkinManager::addTheHeightUseTextSize(), 0);
    EXPECT_EQ(CSkinManager::addTheHeightUseTextSizeForCell(), 0);
    // The numbers fit a normal size of 17. At 20, 3 above it, a cell grows by 3 * 3 = 9, a text
    // field by 2 * 3 = 6 and a button by 3. At 12, 5 below, the field shrinks by 2 * 5 = 10, while
    // cells and table sections stop at 0.
    s->setTextFont(20, false);
    EXPECT_EQ(CSkinManager::addTheHeightUseTextSizeForCell(), 9);
    EXPECT_EQ(CSkinManager::addTheHeightUseTextField(), 6);
    EXPECT_EQ(CSkinManager::addTheHeightUseTextSizeForButton(), 3);
    s->setTextFont(12, false);
    EXPECT_EQ(CSkinManager::addTheHeightUseTextField(), -10);
    EXPECT_EQ(CSkinManager::addTheHeightUseTextSizeForCell(), 0);
    EXPECT_EQ(CSkinManager::addTheHeightUseTextSizeForTableSection(), 0);
}

TEST_F(SkinTest, StyledButtonsShowPressedAndSelectedInThePressedColour)
{
    CSkinManager* s = CSkinManager::getSkinManager();
    s->changeTextEdgeColor(QColor(200, 40, 10), false);
    platform::Button button;
    CSkinManager::changeButtonToNormalBorderAndText(&button, QStringLiteral("Run"));
    EXPECT_EQ(button.title(), QStringLiteral("Run"));
    EXPECT_EQ(button.titleColor(platform::Button::Normal), s->clickTextColor());
    for (auto state : {platform::Button::Highlighted, platform::Button::Selected, platform::Button::Disabled})
        EXPECT_EQ(button.titleColor(state), s->clickDownTextColor()) << state;
    EXPECT_EQ(button.borderWidth(), 1);
    EXPECT_EQ(button.cornerRadius(), 5);
    EXPECT_EQ(button.borderColor(), s->borderColor());
    // No title given keeps the one the button has.
    CSkinManager::changeButtonToNoBorderAndText(&button, QString());
    EXPECT_EQ(button.title(), QStringLiteral("Run"));
}

TEST_F(SkinTest, SizeClassesPickTheFont)
{
    CSkinManager* s = CSkinManager::getSkinManager();
    platform::Label label;
    QFont own = label.font();
    own.setPixelSize(9);
    label.setFont(own);
    struct Case {
        int type;
        int px;
    } cases[] = {{0, 17}, {1, 15}, {2, 13}, {3, 19}, {4, 21}, {15, 15}, {-1, 9}};
    // Type 15 gives the same 15 pixels as type 1, and -1 leaves the size alone. The label gets its
    // own 9 pixels back before each case, because -1 comes after 15 and would otherwise show the
    // size that case left.
    for (const Case& c : cases) {
        label.setFont(own);
        CSkinManager::changeLabelTextColor(&label, c.type);
        EXPECT_EQ(label.font().pixelSize(), c.px) << c.type;
        EXPECT_EQ(label.textColor(), s->textColor());
    }
}

TEST_F(SkinTest, SkinFileRoundTripsThroughPlistlib)
{
    CSkinManager* s = CSkinManager::getSkinManager();
    s->changeTextColor(QColor::fromRgbF(0.2, 0.4, 0.6), false);
    s->changeBackColor(QColor::fromRgbF(1, 1, 0.5), false);
    s->setTextFontName(s->getTextFontName(), 19, false);
    s->setLineSpace(4); // saves
    // The script prints four lines, compared one by one below: the sorted keys, the types and
    // plain values, the two colours, and the first eight bytes, which tell a binary plist from an
    // XML one.
    const auto r = testsupport::python(
        "import plistlib,sys\n"
        "d=plistlib.load(open(sys.argv[1],'rb'))\n"
        "print(sorted(d))\n"
        "print(type(d['fontSize']).__name__, d['fontSize'], type(d['backGroundUseImage']).__name__, d['lineSpace'])\n"
        "print(','.join('%.3f' % v for v in d['textColor']), ','.join('%.3f' % v for v in d['backGroundColor']))\n"
        "print(open(sys.argv[1],'rb').read(8))",
        {documents() + "/skin.plist"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "['backGroundColor', 'backGroundUseImage', 'fontName', 'fontSize', 'lineSpace', 'textColor', "
                        "'textEdgeColor']");
    EXPECT_EQ(lines[1], "int 19 bool 4");
    // Three decimals catch channels cut down to 8 bits: 0.5 would come back as 127 or 128 out of
    // 255, printed as 0.498 or 0.502.
    EXPECT_EQ(lines[2], "0.200,0.400,0.600 1.000,1.000,0.500");
    EXPECT_EQ(lines[3], "b'bplist00'");
    // The colour is copied before the reset and the manager fetched anew after it, so what is
    // compared has really come from the file.
    const QRgb saved = s->textColor().rgb();
    CSkinManager::resetForTesting();
    CSkinManager* again = CSkinManager::getSkinManager();
    EXPECT_EQ(again->textFontSizeBase(), 19);
    EXPECT_EQ(again->getLineSpace(), 4);
    EXPECT_EQ(again->textColor().rgb(), saved);
}

TEST_F(SkinTest, MissingEntriesKeepTheDefaults)
{
    const QColor defaultText = CSkinManager::getSkinManager()->textColor();
    const QColor defaultEdge = CSkinManager::getSkinManager()->textEdgeColor();
    CSkinManager::resetForTesting();
    // No background colour: the white background stays while text and edge come from the file.
    writeSkin("{'textColor':[0.1,0.2,0.3],'textEdgeColor':[0.0,0.5,0.0]}");
    CSkinManager* s = CSkinManager::getSkinManager();
    EXPECT_EQ(s->backColor().rgb(), QColor(255, 255, 255).rgb());
    EXPECT_EQ(s->textColor().rgb(), QColor::fromRgbF(0.1, 0.2, 0.3).rgb());
    CSkinManager::resetForTesting();
    // No text colour (or a short array): the default text colour, never white on white.
    writeSkin("{'backGroundColor':[1.0,1.0,1.0],'textEdgeColor':[0.1]}");
    s = CSkinManager::getSkinManager();
    EXPECT_EQ(s->textColor(), defaultText);
    // The file gives one number for the edge where three are needed; that counts as a missing
    // entry and not as a colour with zeros filled in.
    EXPECT_EQ(s->textEdgeColor(), defaultEdge);
    CSkinManager::resetForTesting();
    // An unknown font falls back to the system font; a broken file keeps the defaults.
    writeSkin("{'fontName':'No Such Font 42','fontSize':15}");
    s = CSkinManager::getSkinManager();
    EXPECT_NE(s->getTextFontName(), QStringLiteral("No Such Font 42"));
    // The size in the same file is still taken, so an unusable font name does not throw away the
    // good entry beside it.
    EXPECT_EQ(s->textFontSizeBase(), 15);
    CSkinManager::resetForTesting();
    testsupport::writeFile(documents() + "/skin.plist", "bplist00garbage");
    EXPECT_EQ(CSkinManager::getSkinManager()->textColor(), defaultText);
}

TEST_F(SkinTest, PictureModeWithoutAPictureKeepsColourBars)
{
    CSkinManager* s = CSkinManager::getSkinManager();
    s->setBackGroundUseImage(true, false);
    // Picture mode is on but there is no picture, so the two special colours fall back to plain
    // ones: the bar colour for the first and the background colour for the second.
    EXPECT_TRUE(s->backImage().isNull());
    EXPECT_EQ(s->specialBackColor(), s->barBackColor());
    EXPECT_EQ(s->specialBackColor2(), s->backColor());
}

TEST_F(SkinTest, EachChosenBackgroundIsAlsoKeptUnderANewNameAmongTheUsedOnes)
{
    const QString used = CFunction::getSaveUsedBackImagePath();
    const QString back = CFunction::getSaveImagePath(QStringLiteral("back.png"));
    // Builds the file name expected in a language. It sets the global language as a side effect
    // and leaves it set, so the order of these calls also decides the language of the next save.
    auto name = [](int language, int n) {
        CLanguageManager::setGlobalLanguageType(language);
        return CLanguageManager::getGlobalValueByKey(QStringLiteral("backImage")) + QString::number(n) + ".png";
    };
    CLanguageManager::setGlobalLanguageType(2);
    const CSaveImage::Saved first = CSaveImage::saveImageDataToPath("first", QStringLiteral("back.png"));
    ASSERT_TRUE(first.ok);
    const QString firstName = QFileInfo(first.usedPath).fileName();
    const QString prefix = CLanguageManager::getGlobalValueByKey(QStringLiteral("backImage"));
    const QRegularExpressionMatch m =
        QRegularExpression("^" + QRegularExpression::escape(prefix) + "(\\d+)\\.png$").match(firstName);
    ASSERT_TRUE(m.hasMatch()) << firstName.toStdString();
    const int n = m.captured(1).toInt();
    EXPECT_EQ(testsupport::readFile(back), "first");
    EXPECT_EQ(testsupport::readFile(first.usedPath), "first");

    // The next name taken by a file of the user's: it stays, the copy takes
    // the number after it.
    ASSERT_TRUE(testsupport::writeFile(used + "/" + name(2, n + 1), "mine"));
    // The user's file sits on n + 1, so this copy must go to n + 2. The third goes to n + 3,
    // though its name is in another language: the count runs on across languages.
    const CSaveImage::Saved second = CSaveImage::saveImageDataToPath("second", QStringLiteral("back.png"));
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(QFileInfo(second.usedPath).fileName(), name(2, n + 2));
    EXPECT_EQ(testsupport::readFile(used + "/" + name(2, n + 1)), "mine");
    EXPECT_EQ(testsupport::readFile(back), "second");

    // Named in the interface's language.
    CLanguageManager::setGlobalLanguageType(1);
    const CSaveImage::Saved third = CSaveImage::saveImageDataToPath("third", QStringLiteral("back.png"));
    EXPECT_EQ(QFileInfo(third.usedPath).fileName(), name(1, n + 3));
    CLanguageManager::setGlobalLanguageType(2);
    // Hidden files are listed as well, so a stray temporary file would show. The folder must hold
    // these four files and nothing else; both lists are sorted so that order plays no part.
    QStringList kept = QDir(used).entryList(QDir::Files | QDir::Hidden);
    QStringList expected{name(2, n), name(2, n + 1), name(2, n + 2), name(1, n + 3)};
    kept.sort();
    expected.sort();
    EXPECT_EQ(kept, expected);

    // No used-background folder to be had: the background still changes.
    ASSERT_TRUE(QDir(used).removeRecursively());
    // A plain file under the folder's name keeps the folder from being made. The copy is optional,
    // so ok stays true and only usedPath is empty.
    ASSERT_TRUE(testsupport::writeFile(used, "a file in the folder's place"));
    const CSaveImage::Saved noCopy = CSaveImage::saveImageDataToPath("fourth", QStringLiteral("back.png"));
    EXPECT_TRUE(noCopy.ok);
    EXPECT_TRUE(noCopy.usedPath.isEmpty());
    EXPECT_EQ(testsupport::readFile(back), "fourth");
    ASSERT_TRUE(QFile::remove(used));

    // The background cannot be written: no copy either.
    ASSERT_TRUE(QDir(QFileInfo(back).path()).removeRecursively());
    // The same block on the folder of back.png itself. This write is the one that counts: when it
    // fails, ok is false, error has a text and no copy is left for a background that was not set.
    ASSERT_TRUE(testsupport::writeFile(QFileInfo(back).path(), "a file in the folder's place"));
    const CSaveImage::Saved none = CSaveImage::saveImageDataToPath("fifth", QStringLiteral("back.png"));
    EXPECT_FALSE(none.ok);
    EXPECT_FALSE(none.error.isEmpty());
    EXPECT_TRUE(QDir(used).entryList(QDir::Files | QDir::Hidden).isEmpty());
    ASSERT_TRUE(QFile::remove(QFileInfo(back).path()));
}

TEST(MostColor, FindsTheMostFrequentPixel)
{
    QImage img(10, 10, QImage::Format_ARGB32);
    // 90 pixels stay green and the 10 of the first row turn red, so the answer is green. A null
    // image has no pixels and gives an invalid colour instead of black.
    img.fill(QColor(10, 200, 30));
    for (int x = 0; x < 10; ++x)
        img.setPixelColor(x, 0, QColor(255, 0, 0));
    const QColor c = CSkinManager::mostColor(img);
    EXPECT_EQ(c.rgb(), QColor(10, 200, 30).rgb());
    EXPECT_FALSE(CSkinManager::mostColor(QImage()).isValid());
}

TEST(ImageManager, DocumentsComeFirstAndMissingNamesAreNotCached)
{
    const QString name = QStringLiteral("test/probe.png");
    const QString bundleDir = platform::PlatformPaths::resources() + "/PubPathResources/images/test";
    // The copy in the document folder wins over the shared one.
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QDir().mkpath(documents() + "/PathResources/images/test");
    ASSERT_TRUE(red.save(documents() + "/PathResources/images/test/probe.png"));
    const QImage got = CImageManager::getOrCreatePubImage(name, false);
    ASSERT_FALSE(got.isNull());
    EXPECT_EQ(got.pixelColor(0, 0), QColor(Qt::red));
    // Missing: null, and nothing is kept; a later file is found.
    const int before = CImageManager::getImageManager()->cachedCount();
    // Both lookups of this name pass true. The first finds nothing and leaves the count alone; if
    // the miss were kept, the second would still be null after the file is written. The hit then
    // adds exactly one.
    EXPECT_TRUE(CImageManager::getOrCreatePubImage(QStringLiteral("test/none.png"), true).isNull());
    EXPECT_EQ(CImageManager::getImageManager()->cachedCount(), before);
    QImage blue(2, 2, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(documents() + "/PathResources/images/test/none.png"));
    EXPECT_FALSE(CImageManager::getOrCreatePubImage(QStringLiteral("test/none.png"), true).isNull());
    EXPECT_EQ(CImageManager::getImageManager()->cachedCount(), before + 1);
    // Template copies are never kept and carry the template mark.
    const QImage t1 = CImageManager::getOrCreatePubColorImage(QStringLiteral("node/lock.png"), true);
    EXPECT_TRUE(platform::ImageRendering::isTemplate(t1));
    // The flag is true here as well, yet nothing is found under the name afterwards, so a template
    // copy cannot be handed out later as the plain image.
    EXPECT_EQ(CImageManager::getImageManager()->getImageController(QStringLiteral("node/lock.png")).isNull(), true);
    // Images shipped only at twice the density load with that density.
    const QImage icon = CImageManager::getOrCreateImage(QStringLiteral("tabbar/1.png"), true);
    ASSERT_FALSE(icon.isNull());
    EXPECT_DOUBLE_EQ(icon.devicePixelRatio(), 2.0);
    // Points are pixels divided by the density: 26 by 26 points at 2.0 means 52 by 52 pixels.
    EXPECT_EQ(platform::ImageRendering::pointSize(icon), QSizeF(26, 26));
    Q_UNUSED(bundleDir);
}

TEST(ImageManager, DocumentCopyWinsInEitherDensity)
{
    // The app ships "code/stop.png" only at twice the density; a user copy at
    // twice the density in the document folder comes first all the same.
    const QString dir = documents() + "/PathResources/images/code";
    QDir().mkpath(dir);
    QImage green(8, 8, QImage::Format_ARGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(dir + "/stop@2x.png"));
    const QImage got = CImageManager::getOrCreatePubImage(QStringLiteral("code/stop.png"), false);
    // Removed before the first assertion on the image, since a failing ASSERT leaves the test at
    // once and the copy would then win in later lookups too. The image is already loaded by now.
    QFile::remove(dir + "/stop@2x.png");
    ASSERT_FALSE(got.isNull());
    EXPECT_EQ(got.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_DOUBLE_EQ(got.devicePixelRatio(), 2.0);
}

} // namespace
