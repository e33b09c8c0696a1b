// The tab-bar order, effect-icon and page transition pages in the launched
// app, opened from the settings tab: what each stores (read back with
// plistlib) and what it changes at once; pictures of each on both devices in
// both languages.
#include "appearance/CEFlipAnimationController.h"
#include "appearance/CEffectManagerNew.h"
#include "appearance/CMBProgressHUD.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CMainController.h"
#include "foundation/shell/CSetController.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "app/TarnvelAppDelegate.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/core/FileWriteQueue.h"
#include "platform/core/PlatformPaths.h"
#include "platform/widgets/Switch.h"
#include "platform/widgets/TabBar.h"
#include "platform/widgets/Window.h"
#include "tests/support/Finger.h"
#include "tests/support/LaunchedApp.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "themes/screens/CChooseEffectIconController.h"
#include "themes/screens/CEffectEditController.h"
#include "themes/screens/CInterfaceSetController.h"
#include "themes/screens/CThumbImageView.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::text;
using Accessory = platform::TableViewCell::Accessory;

class TabBarPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::prepareLaunch(platform::Device::Idiom::Phone);
        CLanguageManager::setGlobalLanguageType(2);
        // Each asked time is 0.1 s after the last: every move is handled.
        m_Now = 0;
        CThumbImageView::setClockForTesting([this] { return m_Now += 0.1; });
    }
    void TearDown() override
    {
        CThumbImageView::setClockForTesting({});
        testsupport::quitLaunchedApp(m_App);
        CLanguageManager::setGlobalLanguageType(2);
        platform::Animation::setEnabled(true);
    }

    CSetController* launch(platform::Device::Idiom idiom = platform::Device::Idiom::Phone)
    {
        return testsupport::launchToSettings(m_App, idiom);
    }
    // Taps a row of the settings and answers the page it opened, once on screen.
    template <class Page> Page* open(CSetController* settings, const char* row)
    {
        const platform::IndexPath at = CSetControllerBase::indexPathForKey(QString::fromLatin1(row));
        settings->m_TableView()->scrollToRowAtIndexPath(at);
        settings->m_TableView()->tapRow(at);
        return testsupport::shownPage<Page>(m_App.get());
    }
    void close(CSetController* settings)
    {
        settings->dismissViewControllerAnimated(false);
        testsupport::waitFor([&] { return !settings->presentedViewController() && settings->isOnScreen(); });
    }
    static QVariant stored(const char* file)
    {
        const auto r = testsupport::python("import plistlib,sys,json;print(json.dumps(plistlib.load(open(sys.argv[1],'rb'))))",
                                           {platform::PlatformPaths::documents() + "/" + file});
        return QJsonDocument::fromJson(r.out).toVariant();
    }
    static QStringList tabTitles()
    {
        QStringList out;
        for (platform::TabBarItem* item : CControllerManager::getMainController()->tabBar()->items())
            out << item->title();
        return out;
    }
    // The text of the newest notice box over the window.
    QString lastNotice() const
    {
        QString notice;
        for (CMBProgressHUD* hud : m_App->m_Window()->findChildren<CMBProgressHUD*>())
            notice = hud->labelText();
        return notice;
    }
    static CThumbImageView* thumb(CInterfaceSetController* page, const char* name)
    {
        for (CThumbImageView* v : page->m_AllThumbViews()) {
            if (v->getImageName() == QLatin1String(name))
                return v;
        }
        return nullptr;
    }
    // Drags a thumbnail's centre by the offset in a few handled moves.
    static void drag(CThumbImageView* v, QPointF by)
    {
        testsupport::Finger finger(v, QPoint(32, 32));
        finger.moveBy(by.x(), by.y(), 4);
        finger.lift();
    }

    std::unique_ptr<TarnvelAppDelegate> m_App;
    double m_Now = 0;
};

TEST(TabBarGrid, ColumnsAndPaddingFollowTheScreenWidth)
{
    const struct {
        qreal width;
        int columns;
        qreal padding;
    } cases[] = {{375, 3, 45.75}, {414, 3, 55.5}, {390, 3, 49.5}, {1024, 9, 44.8}, {100, 1, 18}};
    for (const auto& c : cases) {
        EXPECT_EQ(CInterfaceSetController::gridColumns(c.width), c.columns) << c.width;
        EXPECT_DOUBLE_EQ(CInterfaceSetController::gridPadding(c.width), c.padding) << c.width;
    }
    // The fifth of a three-column grid: second column of the second row.
    EXPECT_EQ(CInterfaceSetController::gridOrigin(4, 375), QPointF(45.75 + 64 + 45.75, 99 + 30));
}

TEST_F(TabBarPages, DraggedOrderReachesTheStoredListAndTheTabBarWhenEditingEnds)
{
    CSetController* settings = launch();
    ASSERT_TRUE(settings);
    auto* page = open<CInterfaceSetController>(settings, "tarbarsetting");
    ASSERT_TRUE(page);
    EXPECT_EQ(CControllerManager::getInterfaceController(), page);
    ASSERT_EQ(page->currentOrder(), QStringList({"pythonImage", "web", "nearFriendImage", "setImage"}));
    CThumbImageView* near = thumb(page, "nearFriendImage");
    ASSERT_TRUE(near);
    EXPECT_EQ(near->m_CaptionLabel()->text(), "Nearby");
    EXPECT_FALSE(page->isEditing());

    // A press starts editing; the third dragged onto the first goes first.
    drag(near, thumb(page, "pythonImage")->getHome().center() - near->getHome().center());
    EXPECT_TRUE(page->isEditing());
    EXPECT_EQ(page->currentOrder(), QStringList({"nearFriendImage", "pythonImage", "web", "setImage"}));
    EXPECT_EQ(near->frame(), near->getHome()) << "let go, it settles at its new home";
    EXPECT_EQ(near->getHome().topLeft(), CInterfaceSetController::gridOrigin(0, 390));
    for (CThumbImageView* v : page->m_AllThumbViews())
        EXPECT_FALSE(v->m_CloseButton()->isHidden()) << qPrintable(v->getImageName());
    EXPECT_EQ(tabTitles(), QStringList({"Python", "Web", "Nearby", "Settings"})) << "nothing stored while editing";

    page->m_EditItem()->trigger();
    EXPECT_FALSE(page->isEditing());
    EXPECT_TRUE(near->m_CloseButton()->isHidden());
    EXPECT_EQ(stored("globaltabbars.plist").toStringList(),
              QStringList({"nearFriendImage", "pythonImage", "web", "setImage"}));
    EXPECT_EQ(tabTitles(), QStringList({"Nearby", "Python", "Web", "Settings"}));

    close(settings);
    EXPECT_FALSE(CControllerManager::getInterfaceController()) << "leaving the page clears its entry";
}

// Each caption shows its whole text at its own font, centred under its
// picture and clear of the others, on both devices in both languages.
TEST_F(TabBarPages, CaptionsShowTheirWholeTextInBothLanguages)
{
    for (const int language : {2, 1}) {
        for (const auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(language).arg(int(idiom)).toStdString());
            CGlobals::getGlobals()->setLanguageType(language, true);
            CSetController* settings = launch(idiom);
            ASSERT_TRUE(settings);
            auto* page = open<CInterfaceSetController>(settings, "tarbarsetting");
            ASSERT_TRUE(page);
            QList<QRect> captions;
            for (CThumbImageView* v : page->m_AllThumbViews()) {
                platform::Label* caption = v->m_CaptionLabel();
                const std::string name = caption->text().toStdString();
                EXPECT_EQ(caption->effectiveFont().toString(), caption->font().toString()) << name;
                EXPECT_LE(caption->textSize().width(), caption->width()) << name;
                EXPECT_EQ(caption->geometry().center().x(), v->geometry().center().x()) << name;
                for (const QRect& other : captions)
                    EXPECT_FALSE(other.intersects(caption->geometry())) << name;
                captions << caption->geometry();
            }
            EXPECT_EQ(captions.size(), 4);
            close(settings);
            testsupport::quitLaunchedApp(m_App);
        }
    }
}

TEST_F(TabBarPages, SettingsTabCannotBeDeletedAndResetPutsBackTheDefaultsAtOnce)
{
    CSetController* settings = launch();
    ASSERT_TRUE(settings);
    auto* page = open<CInterfaceSetController>(settings, "tarbarsetting");
    ASSERT_TRUE(page);
    page->setEditing(true);

    thumb(page, "setImage")->m_CloseButton()->click();
    EXPECT_EQ(lastNotice(), text("cannotDelete"));
    EXPECT_EQ(page->currentOrder().size(), 4);

    // Each deletion moves those behind it one place forward.
    CThumbImageView* set = thumb(page, "setImage");
    for (const char* name : {"web", "pythonImage", "nearFriendImage"})
        thumb(page, name)->m_CloseButton()->click();
    EXPECT_EQ(page->currentOrder(), QStringList({"setImage"}));
    EXPECT_EQ(set->getHome().topLeft(), CInterfaceSetController::gridOrigin(0, 390));
    page->setEditing(false);
    EXPECT_EQ(stored("globaltabbars.plist").toStringList(), QStringList({"setImage"}));
    EXPECT_EQ(tabTitles(), QStringList({"Settings"}));
    EXPECT_EQ(page->m_AllThumbViews().size(), 1) << "deleted thumbnails go when the order is stored";

    // Reset in the middle of editing stores the default order at once.
    page->setEditing(true);
    QTest::mouseClick(page->m_ReSetButton(), Qt::LeftButton);
    EXPECT_FALSE(page->isEditing());
    const QStringList defaults = {"pythonImage", "web", "nearFriendImage", "setImage"};
    EXPECT_EQ(page->currentOrder(), defaults);
    EXPECT_EQ(stored("globaltabbars.plist").toStringList(), defaults);
    EXPECT_EQ(tabTitles(), QStringList({"Python", "Web", "Nearby", "Settings"}));

    // An order that cannot be written is told; the tab bar follows it anyway.
    const QString tabs = platform::PlatformPaths::documents() + "/globaltabbars.plist";
    ASSERT_TRUE(QFile::remove(tabs));
    ASSERT_TRUE(QDir().mkpath(tabs));
    page->setEditing(true);
    thumb(page, "web")->m_CloseButton()->click();
    page->setEditing(false);
    EXPECT_EQ(lastNotice(), text("tabOrderSaveFailed"));
    EXPECT_EQ(tabTitles(), QStringList({"Python", "Nearby", "Settings"}));
}

TEST_F(TabBarPages, MovesCloserThanTheIntervalAreLetPass)
{
    CSetController* settings = launch();
    ASSERT_TRUE(settings);
    auto* page = open<CInterfaceSetController>(settings, "tarbarsetting");
    ASSERT_TRUE(page);
    page->setEditing(true);
    CThumbImageView* web = thumb(page, "web");
    double clock = 10;
    CThumbImageView::setClockForTesting([&clock] { return clock; });
    testsupport::Finger finger(web, QPoint(32, 32));
    EXPECT_TRUE(web->getIsShowBig());
    finger.moveBy(0, 10, 1);
    const QRectF first = web->frame();
    clock += 0.03;
    finger.moveBy(0, 10, 1);
    EXPECT_EQ(web->frame(), first) << "0.03 s after the last handled move";
    clock += 0.03;
    finger.moveBy(0, 10, 1);
    EXPECT_EQ(web->frame(), first.translated(0, 20)) << "0.06 s after it";
    finger.lift();
    EXPECT_FALSE(web->getIsShowBig());
    EXPECT_EQ(web->frame(), web->getHome());
}

TEST_F(TabBarPages, EffectIconTapStoresTheIconAndTurnsTheAnimationOn)
{
    const QString userIcons = CFunction::getDocumentsFullPath(QStringLiteral("PathResources/images/effectico"));
    ASSERT_TRUE(QDir().mkpath(userIcons));
    QImage dot(20, 20, QImage::Format_ARGB32);
    dot.fill(Qt::red);
    ASSERT_TRUE(dot.save(userIcons + "/zz.PNG"));
    ASSERT_TRUE(testsupport::writeFile(userIcons + "/notes.txt", "not a picture"));

    CSetController* settings = launch();
    ASSERT_TRUE(settings);
    auto* page = open<CChooseEffectIconController>(settings, "chooseEffectIcon");
    ASSERT_TRUE(page);
    const QStringList rows = page->m_TableValues();
    EXPECT_EQ(rows, QStringList({"effectico/1.png", "effectico/heart.png", "effectico/leaf.png", "effectico/star.png",
                                 "effectico/zz.PNG"}));
    platform::TableView* table = page->m_TableView();
    // Rows read as names in the language of the interface; a picture the
    // user added reads as its file's name.
    auto shownNames = [table] {
        QStringList names;
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row)
            names << table->cellForRowAtIndexPath({0, row}).text;
        return names;
    };
    EXPECT_EQ(shownNames(), QStringList({text("effectIcon1"), text("effectIconHeart"), text("effectIconLeaf"),
                                         text("effectIconStar"), "zz"}));
    EXPECT_EQ(shownNames().mid(0, 4), QStringList({"Snowflake", "Heart", "Leaf", "Star"}));
    CGlobals::getGlobals()->setLanguageType(1, true);
    CUserOpToFlush::flushLanguage();
    EXPECT_EQ(shownNames(), QStringList({QString::fromUtf8("雪花"), QString::fromUtf8("爱心"), QString::fromUtf8("落叶"),
                                         QString::fromUtf8("星星"), "zz"}));
    CGlobals::getGlobals()->setLanguageType(2, true);
    CUserOpToFlush::flushLanguage();
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}).accessory, Accessory::Checkmark);
    EXPECT_FALSE(page->m_BackAnimationSwitch()->isChecked());

    table->tapRow({0, 4});
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 4}).accessory, Accessory::Checkmark);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}).accessory, Accessory::None);
    EXPECT_TRUE(page->m_BackAnimationSwitch()->isChecked());
    QVariantMap saved = stored("global.plist").toMap();
    EXPECT_EQ(saved.value("effectIcon").toString(), "effectico/zz.PNG");
    EXPECT_TRUE(saved.value("backAnimation").toBool());

    // The switch alone turns it off; a tap on the checked row turns it on again.
    QTest::mouseClick(page->m_BackAnimationSwitch(), Qt::LeftButton);
    EXPECT_FALSE(stored("global.plist").toMap().value("backAnimation").toBool());
    table->tapRow({0, 4});
    EXPECT_TRUE(page->m_BackAnimationSwitch()->isChecked());
    EXPECT_TRUE(stored("global.plist").toMap().value("backAnimation").toBool());
    close(settings);

    // The chosen picture was removed: the animation is off when the page opens.
    ASSERT_TRUE(QFile::remove(userIcons + "/zz.PNG"));
    page = open<CChooseEffectIconController>(settings, "chooseEffectIcon");
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->m_BackAnimationSwitch()->isChecked());
    EXPECT_EQ(page->m_SelectRow(), 0) << "back to the default picture";
    saved = stored("global.plist").toMap();
    EXPECT_FALSE(saved.value("backAnimation").toBool());
    EXPECT_EQ(CGlobals::getGlobals()->getBackEffectIcon(), "effectico/1.png");
}

TEST_F(TabBarPages, TransitionChoicesAreStoredAtOnceAndSwapTheEffect)
{
    CSetController* settings = launch();
    ASSERT_TRUE(settings);
    auto* page = open<CEffectEditController>(settings, "interfaceChangeEffect");
    ASSERT_TRUE(page);
    platform::TableView* table = page->m_TableView();
    ASSERT_EQ(page->getOneSection(0).size(), 6);
    EXPECT_EQ(page->getOneIndexName({0, 4}), text("turn"));
    EXPECT_TRUE(page->getOneIndexName({1, 1}).isNull());
    EXPECT_TRUE(page->getOneSection(2).isEmpty());
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 4}).accessory, Accessory::Checkmark);
    ASSERT_TRUE(page->sliderToCloseSwitch());
    EXPECT_FALSE(page->sliderToCloseSwitch()->isEnabled());

    // Turn to flip within the custom effects: the next screen flips.
    CEffectManagerNew* manager = CEffectManagerNew::getEffectManagerNew();
    ASSERT_TRUE(manager);
    table->tapRow({0, 3});
    EXPECT_TRUE(dynamic_cast<CEFlipAnimationController*>(manager->reversibleAnimationController()));
    QVariantMap saved = stored("global.plist").toMap();
    EXPECT_EQ(saved.value("effectType").toInt(), 3);
    EXPECT_EQ(saved.value("effectSection").toInt(), 0);

    // The checked row again: nothing is written.
    const QString file = platform::PlatformPaths::documents() + "/global.plist";
    ASSERT_TRUE(QFile::remove(file));
    table->tapRow({0, 3});
    platform::FileWriteQueue::waitForWrites();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(table->indexPathForSelectedRow().isValid());

    // The standard animation: type 0 in section 1, and its switch works.
    table->tapRow({1, 0});
    saved = stored("global.plist").toMap();
    EXPECT_EQ(saved.value("effectType").toInt(), 0);
    EXPECT_EQ(saved.value("effectSection").toInt(), 1);
    ASSERT_TRUE(page->sliderToCloseSwitch());
    EXPECT_TRUE(page->sliderToCloseSwitch()->isEnabled());
    EXPECT_TRUE(page->sliderToCloseSwitch()->isChecked());
    QTest::mouseClick(page->sliderToCloseSwitch(), Qt::LeftButton);
    EXPECT_FALSE(stored("global.plist").toMap().value("isSliderToClose").toBool());
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 0}).accessory, Accessory::Checkmark);

    // Back to a custom effect: the switch keeps its value but is off limits.
    table->tapRow({0, 1});
    EXPECT_FALSE(page->sliderToCloseSwitch()->isEnabled());
    EXPECT_FALSE(page->sliderToCloseSwitch()->isChecked());

    // Saved settings without a row of their own check none.
    CGlobals::getGlobals()->setEffectType(4, 1);
    table->reloadData();
    for (int s = 0; s < 2; ++s) {
        for (int r = 0; r < table->numberOfRowsInSection(s); ++r)
            EXPECT_EQ(table->cellForRowAtIndexPath({s, r}).accessory, Accessory::None) << s << r;
    }
}

TEST_F(TabBarPages, Pictures)
{
    for (const int language : {2, 1}) {
        for (const auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
            CGlobals::resetForTesting();
            QFile::remove(platform::PlatformPaths::documents() + "/global.plist");
            CGlobals::getGlobals()->setLanguageType(language, true);
            CSetController* settings = launch(idiom);
            ASSERT_TRUE(settings);
            const QString name = QStringLiteral("%1-%2").arg(idiom == platform::Device::Idiom::Pad ? "pad" : "phone",
                                                             language == 1 ? "zh" : "en");
            auto* order = open<CInterfaceSetController>(settings, "tarbarsetting");
            ASSERT_TRUE(order);
            order->setEditing(true);
            testsupport::ScreenWindow::shotOf(order->view(), "taborder-" + name);
            order->setEditing(false);
            close(settings);
            auto* icons = open<CChooseEffectIconController>(settings, "chooseEffectIcon");
            ASSERT_TRUE(icons);
            testsupport::ScreenWindow::shotOf(icons->view(), "effecticon-" + name);
            close(settings);
            auto* effects = open<CEffectEditController>(settings, "interfaceChangeEffect");
            ASSERT_TRUE(effects);
            testsupport::ScreenWindow::shotOf(effects->view(), "transitions-" + name);
            close(settings);
            testsupport::quitLaunchedApp(m_App);
        }
    }
}

} // namespace
