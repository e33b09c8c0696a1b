// The about page: the build's values (an empty one hides its row), the QR
// view (hidden, a shipped picture, or the store page drawn as a code) whose
// tap offers the code for sharing, the links, and scrolling in landscape.
#include "appearance/CSkinManager.h"
#include "appearance/UICustomLineLabel.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CSelfSettingData.h"
#include "media/screens/CShowBarCodeImageView.h"
#include "media/engine/Decoder.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/core/PlatformPaths.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tests/tools/SharePageFixture.h"
#include "tools/CAboutController.h"
#include "tools/CShareController.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::text;

class AboutPage : public testsupport::SharePageFixture {
protected:
    void SetUp() override
    {
        SharePageFixture::SetUp();
        CGlobals::resetForTesting();
    }
    void TearDown() override
    {
        SharePageFixture::TearDown();
        CGlobals::getGlobals()->setGZHUrl(QString());
    }
    static CAboutController* open(testsupport::ScreenWindow& screen)
    {
        return screen.present(CAboutController::createAboutController());
    }
    static QString picturePath(const char* name)
    {
        return platform::PlatformPaths::documents() + QStringLiteral("/PathResources/images/heads/") + name;
    }
};

TEST_F(AboutPage, ShowsTheBuildValuesAndHidesTheEmptyOnes)
{
    testsupport::ScreenWindow screen;
    CAboutController* page = open(screen);
    EXPECT_EQ(page->m_NavigationItem()->title(), text("about"));
    EXPECT_EQ(page->m_VersionLabel()->text(),
              text("version") + ":" + CFunction::getVersion() + "(" + CFunction::getSubVersion() + ")");
    EXPECT_EQ(page->m_AuthorLabel()->text(), text("author"));
    // The description's "\n" sequences are line breaks.
    EXPECT_TRUE(page->m_DescLabel()->text().contains('\n'));
    EXPECT_FALSE(page->m_DescLabel()->text().contains("\\n"));
    // The filing number and the contact account ship empty: no rows.
    EXPECT_FALSE(page->m_BeiAnHaoLabel()->isVisible());
    EXPECT_FALSE(page->m_HelpUrlLabel()->isVisible());
    ASSERT_TRUE(page->m_AuthorWebLabel()->isVisible());
    EXPECT_EQ(page->m_AuthorWebLabel()->text(), CAboutController::webSiteHost());
    // A link label opens its address in the pop-up web page.
    QTest::mouseClick(page->m_AuthorWebLabel(), Qt::LeftButton, {},
                      page->m_AuthorWebLabel()->rect().center());
    EXPECT_EQ(webPages, QStringList{"https://" + CAboutController::webSiteHost()});
}

TEST_F(AboutPage, TheQrViewShowsThePictureOrTheStorePageOrNothing)
{
    const QString store = CSelfSettingData().getUrlStr();
    ASSERT_FALSE(store.isEmpty());
    QImage shipped(120, 120, QImage::Format_ARGB32);
    shipped.fill(Qt::darkCyan);
    const struct {
        const char* name;
        QString address;
        bool picture;
        QString note; // the QR view's text; empty when hidden
    } cases[] = {
        {"no address, no picture", "", false, ""},
        {"an address without a picture", "https://example.org/news", false, ""},
        {"the shipped picture", "https://example.org/news", true, "https://example.org/news"},
        {"the store page", "appstore", false, store},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(picturePath("gzh.png"));
        if (c.picture) {
            QDir().mkpath(QFileInfo(picturePath("gzh.png")).path());
            ASSERT_TRUE(shipped.save(picturePath("gzh.png")));
        }
        CGlobals::getGlobals()->setGZHUrl(c.address);
        testsupport::ScreenWindow screen;
        CAboutController* page = open(screen);
        CShowBarCodeImageView* qr = page->m_UrlQrCodeImageView();
        EXPECT_EQ(qr->isVisible(), !c.note.isEmpty());
        if (c.note.isEmpty())
            continue;
        EXPECT_EQ(qr->noteString(), c.note);
        if (c.picture) {
            EXPECT_EQ(qr->image().convertToFormat(QImage::Format_ARGB32), shipped);
            continue;
        }
        // The store page as a code in the skin's text colour.
        EXPECT_EQ(Decoder::decodeImage(qr->image(), Decoder::Readers::QRCode).value_or(QString()), store);
        const QColor ink = CSkinManager::getSkinManager()->textColor();
        bool inTextColour = false;
        for (int y = 0; y < qr->image().height() && !inTextColour; ++y)
            for (int x = 0; x < qr->image().width() && !inTextColour; ++x)
                inTextColour = qr->image().pixelColor(x, y) == ink;
        EXPECT_TRUE(inTextColour);
        screen.shot("about-store-qr");
        // A tap offers the code image for sharing, with no text.
        QTest::mouseClick(qr, Qt::LeftButton, {}, qr->rect().center());
        CShareController* share = nullptr;
        ASSERT_TRUE(testsupport::waitFor([&] {
            share = qobject_cast<CShareController*>(page->presentedViewController());
            return share && share->isOnScreen();
        }));
        EXPECT_EQ(share->m_ShareImage, qr->image());
        EXPECT_TRUE(share->m_CopyContents.isEmpty());
    }
    QFile::remove(picturePath("gzh.png"));
}

// Held sideways the page scrolls to the longer side of the screen, and the
// code can be scrolled into view whole.
TEST_F(AboutPage, ScrollsToTheLongerScreenSideInLandscape)
{
    CGlobals::getGlobals()->setGZHUrl("appstore");
    for (platform::Device::Idiom idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        const QSize upright = platform::Device::defaultScreenSize(idiom);
        const QSize sideways(qMax(upright.width(), upright.height()), qMin(upright.width(), upright.height()));
        testsupport::ScreenWindow screen(idiom, nullptr, sideways);
        CAboutController* page = open(screen);
        QScrollArea* scroll = page->m_ScrollView();
        ASSERT_TRUE(testsupport::waitFor([&] { return scroll->widget()->height() >= sideways.width(); }))
            << scroll->widget()->height();
        // As wide as the view: the scroll bar lies over the page, not beside it.
        EXPECT_EQ(scroll->widget()->width(), scroll->viewport()->width());
        EXPECT_EQ(scroll->viewport()->width(), scroll->width());
        QScrollBar* bar = scroll->verticalScrollBar();
        EXPECT_GT(bar->maximum(), 0);
        QWidget* qr = page->m_UrlQrCodeImageView();
        scroll->ensureWidgetVisible(qr, 0, 0);
        const QRect shown(qr->mapTo(scroll->viewport(), QPoint(0, 0)), qr->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
        screen.shot(idiom == platform::Device::Idiom::Pad ? "about-landscape-pad" : "about-landscape-phone");
    }
}

} // namespace
