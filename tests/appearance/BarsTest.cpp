// Skinned bars: bar-button geometry on each device, the navigation bar's
// picture cache, the app-drawn toolbar and its shade.
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "appearance/MyNavigationBar.h"
#include "appearance/MyToolBar.h"
#include "appearance/UIXToolbarShadow.h"
#include "appearance/UIXToolbarView.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/core/Device.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/core/PlatformPaths.h"

#include <QDir>
#include <QImage>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Checks sizes and painted pixels of bar items and skinned bars. The parameterised fixture repeats
// the button and section header checks for each device idiom, while SkinPicture saves a one-colour
// background picture and reads pixels back from the bars that should show it. Both depend on
// process-wide state, the device idiom and the skin manager, so each SetUp chooses the idiom
// before it resets the skin.
class BarItemsOnEachDevice : public ::testing::TestWithParam<platform::Device::Idiom> {
protected:
    void SetUp() override
    {
        platform::Device::setIdiom(GetParam());
        CSkinManager::resetForTesting();
    }
    void TearDown() override { platform::Device::setIdiom(platform::Device::Idiom::Pad); }
};

TEST_P(BarItemsOnEachDevice, TextButtonsAreTheTextWidthPlusAMarginAndAFixedHeight)
{
    const bool pad = GetParam() == platform::Device::Idiom::Pad;
    const QString back = CLanguageManager::getGlobalValueByKey(QStringLiteral("goBack"));
    const int textWidth = int(std::ceil(CSkinManager::getStringSize(back, 2).width()));
    // A pad button is 40 high whatever the text size; a phone button is 30 plus an extra that
    // follows the text size setting.
    const int height = pad ? 40 : 30 + CSkinManager::addTheHeightUseTextSizeForButton();
    std::unique_ptr<platform::BarButtonItem> created(CReInterface::createNormalBackBorderButtonItem({}));
    platform::BarButtonItem changed;
    CReInterface::changeInterfaceBarBorderButtonItemNormal(&changed, back, {});
    // The first item is created without being given a text, yet it must be as wide as the goBack
    // text, like the one given that text. A text 31.2 wide counts as 32, so the button is 52 wide
    // on a phone and 62 on a pad.
    for (platform::BarButtonItem* item : {created.get(), &changed}) {
        QWidget* button = item->customView();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->size(), QSize(textWidth + (pad ? 30 : 20), height));
        // Fixed: a bar cannot stretch or squeeze it.
        EXPECT_EQ(button->minimumSize(), button->maximumSize());
    }

    // A section header, even without a title: screen wide, the faint band.
    std::unique_ptr<QWidget> section(CReInterface::getSectionView(QString()));
    const int sectionHeight = CSkinManager::addTheHeightUseTextSizeForTableSection() + (pad ? 30 : 20);
    EXPECT_EQ(section->size(), QSize(platform::Device::screenSize().width(), sectionHeight));
    QImage band(section->size(), QImage::Format_ARGB32_Premultiplied);
    band.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out the window background, which would otherwise fill the
    // image behind the band and hide the band's own alpha.
    section->render(&band, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor faint = CSkinManager::getSkinManager()->textNoMoreImportColor();
    const QColor got = band.pixelColor(section->width() / 2, sectionHeight / 2);
    // The premultiplied format rounds colours, and more coarsely the lower the alpha: red 130 at
    // alpha 25 is stored as 13 and comes back as about 133. Hence the wider tolerance for red.
    EXPECT_NEAR(got.alpha(), faint.alpha(), 1);
    EXPECT_NEAR(got.red(), faint.red(), 4);
}

INSTANTIATE_TEST_SUITE_P(Idioms, BarItemsOnEachDevice,
                         ::testing::Values(platform::Device::Idiom::Phone, platform::Device::Idiom::Pad),
                         [](const auto& info) {
                             // This becomes the end of the test's name, so a failure tells which
                             // idiom it ran on.
                             return info.param == platform::Device::Idiom::Pad ? std::string("Pad")
                                                                               : std::string("Phone");
                         });

class SkinPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Device::setIdiom(platform::Device::Idiom::Phone);
        CGlobals::resetForTesting();
        CSkinManager::resetForTesting();
        QDir().mkpath(folder());
    }
    void TearDown() override
    {
        // The picture goes before the skin is reset, so the fresh skin cannot find it. The
        // navigation bar keeps its image apart from the skin manager, so that is cleared as well.
        QFile::remove(folder() + "/" + CFunction::changeBackImage());
        CSkinManager::resetForTesting();
        MyNavigationBar::clearSaveNavigationBarImage();
    }
    static QString folder() { return platform::PlatformPaths::documents() + "/PathResources/images"; }
    // The user's own background picture, one colour.
    static void usePicture(const QColor& colour)
    {
        QImage picture(390, 844, QImage::Format_RGB32);
        picture.fill(colour);
        // A failed ASSERT in a helper ends the helper alone, not the test that called it; the test
        // then runs on with the old skin.
        ASSERT_TRUE(picture.save(folder() + "/" + CFunction::changeBackImage()));
        CSkinManager::getSkinManager()->setBackGroundUseImage(true, false);
    }
};

TEST_F(SkinPicture, NavigationBarTakesTheNewPictureAfterTheSkinChangesIt)
{
    platform::NavigationBar bar;
    bar.resize(390, 44);
    usePicture(Qt::red);
    const QImage first = MyNavigationBar::getBackImage(&bar);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.pixelColor(5, 5), QColor(Qt::red));
    // The image is 20 taller than the 44-high bar. Dividing by the pixel ratio turns its pixels
    // into the units the bar is measured in.
    EXPECT_EQ(first.height() / first.devicePixelRatio(), 64);
    // The second picture overwrites the same file, so a cache that went by the path alone would
    // still return red.
    usePicture(Qt::blue);
    EXPECT_EQ(MyNavigationBar::getBackImage(&bar).pixelColor(5, 5), QColor(Qt::blue));
}

TEST_F(SkinPicture, ToolbarShowsThePictureOrTheColourAndCarriesItsShadeBelow)
{
    QWidget screen;
    screen.resize(390, 844);
    auto* bar = new UIXToolbarView(QRect(0, 100, 390, 44), &screen);
    screen.show();
    UIXToolbarShadow* shade = bar->shadow();
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade->parentWidget(), &screen);
    // The shade is a sibling of the bar, not its child, so its place is in screen coordinates: 100
    // + 44 = 144 here, and 200 + 50 = 250 after the move.
    EXPECT_EQ(shade->geometry(), QRect(0, 144, 390, UIXToolbarShadow::kHeight));
    bar->setGeometry(0, 200, 300, 50);
    EXPECT_EQ(shade->geometry(), QRect(0, 250, 300, UIXToolbarShadow::kHeight));
    EXPECT_TRUE(shade->isVisible());
    bar->hide();
    // Qt hides children with their parent but not siblings, so the bar has to pass its own hiding
    // on to the shade.
    EXPECT_FALSE(shade->isVisible());
    bar->show();

    EXPECT_EQ(bar->grab().toImage().pixelColor(10, 10), CSkinManager::getSkinManager()->backColor());
    usePicture(QColor(0, 160, 0));
    bar->changeTheBackGround();
    EXPECT_EQ(bar->grab().toImage().pixelColor(10, 10), QColor(0, 160, 0));
    delete bar;
    // The screen, which is the shade's parent, still exists here, so the shade is gone only if
    // deleting the bar removed it.
    EXPECT_EQ(screen.findChild<UIXToolbarShadow*>(), nullptr);

    // Any bar widget: opaque, with the picture cut to its frame.
    QWidget plain(&screen);
    // This stack widget has a parent; declared after the screen, it is destroyed first and leaves
    // the parent's child list, so it is not deleted twice.
    plain.setGeometry(0, 300, 390, 44);
    MyToolBar::didChangeBackImageForIOS7(&plain);
    EXPECT_TRUE(plain.autoFillBackground());
    EXPECT_EQ(plain.grab().toImage().pixelColor(10, 10), QColor(0, 160, 0));
    CSkinManager::getSkinManager()->setBackGroundUseImage(false, false);
    MyToolBar::didChangeBackImageForIOS7(&plain);
    EXPECT_EQ(plain.grab().toImage().pixelColor(10, 10), CSkinManager::getSkinManager()->backColor());
}

} // namespace
