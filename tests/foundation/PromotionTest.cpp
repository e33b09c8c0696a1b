// The app's own promotion pieces: the other-apps page, the banner strip on a
// screen, the review page and the text measure of a text view.
#include "appearance/CSkinManager.h"
#include "foundation/shell/CBaseViewController.h"
#include "foundation/shell/CGADAndIAdViews.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CMakeWebIndex.h"
#include "foundation/shell/CMyAppController.h"
#include "foundation/shell/CNotifyObjForNoteMakeScore.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/shell/CUseOpForDoSomeThing.h"
#include "platform/core/Device.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

#include <QDesktopServices>
#include <QDir>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using testsupport::text;

// Records the addresses handed to the desktop.
class PromotionUrlRecorder : public QObject {
    Q_OBJECT
public:
    // QDesktopServices keeps one handler per scheme for the whole process. While this object
    // lives, an https address opened through it goes to the slot named "open" and no browser
    // starts.
    PromotionUrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    // Gives https back when the recorder leaves its block, so in the tests that loop over cases
    // each round has a recorder of its own with an empty list.
    ~PromotionUrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QStringList urls;
public slots:
    // Found by name through the meta-object, so it has to stay a slot taking a QUrl. The ids
    // tapped in these tests are plain digits, so toString() has nothing to decode and equals
    // store() exactly.
    void open(const QUrl& url) { urls << url.toString(); }
};

// The keys stand out of order and "broken" holds a string where the others hold a dict. A page
// that sorts and filters shows a-draw (111) in row 0 and b-notes (222) in row 1.
const char* const kTwoApps = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>b-notes</key><dict>
  <key>enname</key><string>Beta Notes</string><key>cnname</key><string>贝塔笔记</string>
  <key>endesc</key><string>Notes that stay put</string><key>cndesc</key><string>安稳的笔记</string>
  <key>icon</key><string>tarnvel.png</string><key>id</key><string>222</string></dict>
<key>a-draw</key><dict>
  <key>enname</key><string>Alpha Draw</string><key>cnname</key><string>阿尔法画板</string>
  <key>endesc</key><string>Sketches in a minute</string><key>cndesc</key><string>一分钟速写</string>
  <key>icon</key><string>tarnvel.png</string><key>id</key><string>111</string></dict>
<key>broken</key><string>not an app</string>
</dict></plist>)";

// With a single app each pick of an app must land on id 333, whatever number the picker returns.
const char* const kOneApp = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>solo</key><dict>
  <key>enname</key><string>Solo</string><key>cnname</key><string>独奏</string>
  <key>endesc</key><string>The only one</string><key>cndesc</key><string>唯一的一个</string>
  <key>icon</key><string>tarnvel.png</string><key>id</key><string>333</string></dict>
</dict></plist>)";

// Keeps the process-wide hooks and overrides these tests change and puts them back, so the tests
// can run in any order.
class Promotion : public ::testing::Test {
protected:
    // The pop-up browser hook is replaced by one that records the address and returns no page. The
    // old hook is saved first, because the new lambda captures this fixture and must not outlive
    // it.
    void SetUp() override
    {
        testsupport::resetHome();
        m_Language = CGlobals::getGlobals()->languageType();
        m_SavedPop = CScreenRegistry::pages().webViewPop;
        CScreenRegistry::pages().webViewPop = [this](const QString& url) -> platform::ViewController* {
            popped << url;
            return nullptr;
        };
    }
    // The screen goes first. Its banner has a running timer, and the picker set by a test refers
    // to locals of the test body that are gone by now, so no tick may come between here and the
    // clearing of the picker.
    void TearDown() override
    {
        screen.reset();
        CScreenRegistry::pages().webViewPop = m_SavedPop;
        CMyAppController::setAppSetPathForTesting(QString());
        CGADAndIAdViews::setNoticeForTesting(std::nullopt);
        CGADAndIAdViews::setRandomForTesting({});
        CGlobals::getGlobals()->setLanguageType(m_Language, false);
    }
    // The path is set only once the file is written. A failed ASSERT leaves just this helper, not
    // the test. The tests call it before they open a screen, so that page and banner start from
    // this list.
    void useList(const char* plist)
    {
        const QString path = testsupport::home() + QStringLiteral("/appset.plist");
        ASSERT_TRUE(testsupport::writeFile(path, plist));
        CMyAppController::setAppSetPathForTesting(path);
    }
    // Drops the previous screen before building the next, so two never exist together and a
    // pointer returned earlier is no longer valid. The wait matters because later checks ask for
    // visibility. EXPECT is used since gtest's ASSERT needs a function returning void.
    CBaseViewController* openScreen(platform::Device::Idiom idiom = platform::Device::Idiom::Phone)
    {
        screen.reset();
        auto* root = new CBaseViewController;
        screen = std::make_unique<testsupport::ScreenWindow>(idiom, root);
        EXPECT_TRUE(testsupport::waitFor([&] { return root->isOnScreen(); }));
        return root;
    }
    // The banner of a screen once switched on; its ticks come from the test.
    CGADAndIAdViews* bannerOn(CBaseViewController* root)
    {
        // Switching the ads on is what creates the banner; before that the screen has none. The
        // result can still be null after a failed EXPECT, so callers check it before use.
        root->setIsShowAds(true);
        CGADAndIAdViews* banner = root->m_GadAndIadViews();
        EXPECT_TRUE(banner);
        return banner;
    }
    // The expected address, written out here independently of the app's own storeUrl(): "222"
    // gives a path ending in id222?mt=8.
    static QString store(const char* id) { return QStringLiteral("https://store.tarnvel.org/app/id%1?mt=8").arg(id); }

    // Addresses that went to the pop-up browser. Together with PromotionUrlRecorder it tells on
    // which of the two ways a tap went.
    QStringList popped;
    std::unique_ptr<testsupport::ScreenWindow> screen;

private:
    int m_Language = 2;
    std::function<platform::ViewController*(const QString&)> m_SavedPop;
};

// Language type 2 must show the enname and endesc texts, type 1 the cnname and cndesc ones, while
// the order follows the keys and so stays the same in both.
TEST_F(Promotion, RecommendPageListsTheAppsByLanguageAndOpensTheirStorePages)
{
    useList(kTwoApps);
    const struct {
        int languageType;
        const char* first;
        const char* firstDesc;
        const char* second;
    } cases[] = {
        {2, "Alpha Draw", "Sketches in a minute", "Beta Notes"},
        {1, "阿尔法画板", "一分钟速写", "贝塔笔记"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.languageType);
        CGlobals::getGlobals()->setLanguageType(c.languageType, false);
        // Screen and page are made anew after the language is set, so each round reads its texts
        // from a page built in that language.
        openScreen();
        auto* page = screen->present(CMyAppController::createMyAppController());
        EXPECT_EQ(page->m_NavigationItem()->title(), text("recommend"));
        // Entries that are no apps are left out; the keys in order.
        EXPECT_EQ(page->m_SortKeys(), QStringList({"a-draw", "b-notes"}));
        ASSERT_EQ(page->numberOfRowsInSection(page->m_TableView(), 0), 2);
        EXPECT_FALSE(page->m_EmptyLabel()->isVisible());
        EXPECT_TRUE(page->m_TableView()->isVisible());
        platform::TableViewCell cell;
        page->cellForRowAtIndexPath(page->m_TableView(), {0, 0}, cell);
        EXPECT_EQ(cell.text, QString::fromUtf8(c.first));
        EXPECT_EQ(cell.detailText, QString::fromUtf8(c.firstDesc));
        EXPECT_FALSE(cell.image.isNull());
        EXPECT_EQ(page->getAppName(1), QString::fromUtf8(c.second));
        // The list holds only the bare file name; the page puts the appicon folder in front of it.
        EXPECT_EQ(page->getAppIconName(1), "appicon/tarnvel.png");

        PromotionUrlRecorder outside;
        // Row 1 is b-notes, so the address must carry 222 and not the 111 of the first row. The
        // tap also clears the selection and leaves the pop-up browser alone.
        page->didSelectRowAtIndexPath(page->m_TableView(), {0, 1});
        EXPECT_EQ(outside.urls, QStringList{store("222")});
        EXPECT_FALSE(page->m_TableView()->indexPathForSelectedRow().isValid());
        EXPECT_TRUE(popped.isEmpty());
    }
}

// No list is set here, so the app's own one is loaded. With no rows the label takes the place of
// the table: exactly one of the two is visible.
TEST_F(Promotion, RecommendPageOnTheShippedEmptyListShowsItsEmptyText)
{
    EXPECT_TRUE(CMyAppController::loadAppDicts().isEmpty());
    openScreen();
    auto* page = screen->present(CMyAppController::createMyAppController());
    EXPECT_EQ(page->numberOfRowsInSection(page->m_TableView(), 0), 0);
    EXPECT_TRUE(page->m_EmptyLabel()->isVisible());
    EXPECT_EQ(page->m_EmptyLabel()->text(), text("noOtherApps"));
    EXPECT_FALSE(page->m_TableView()->isVisible());
}

TEST_F(Promotion, StoreAddressesKeepTheIdInOnePart)
{
    EXPECT_EQ(CMyAppController::storeUrl("42"), store("42"));
    // Slash, question mark and hash become %2F, %3F and %23, so the id can neither leave its path
    // part nor start a query. store() makes a single arg() call, so the %2F in the inserted text
    // is not taken for another place marker.
    EXPECT_EQ(CMyAppController::storeUrl("1/../x?y#z"), store("1%2F..%2Fx%3Fy%23z"));
    // Without an id there is no address at all, rather than one that ends after "id".
    EXPECT_TRUE(CMyAppController::storeUrl(QString()).isNull());
}

// A banner object and a visible strip are two things: with nothing to show the banner exists and
// its timer runs, but the strip stays hidden.
TEST_F(Promotion, ScreensStartWithoutBannerAndItStaysHiddenWithNothingToShow)
{
    CBaseViewController* root = openScreen();
    EXPECT_FALSE(root->m_IsShowAds());
    EXPECT_FALSE(root->m_GadAndIadViews());
    // The shipped list is empty and nothing stores a notice.
    CGADAndIAdViews* banner = bannerOn(root);
    ASSERT_TRUE(banner && banner->m_SelfIdView());
    EXPECT_FALSE(banner->m_SelfIdView()->isVisible());
    ASSERT_TRUE(banner->m_Timer());
    EXPECT_TRUE(banner->m_Timer()->isActive());
    EXPECT_EQ(banner->m_Timer()->interval(), CGADAndIAdViews::kChangeIntervalMs);
    // One tick by hand. With neither app nor notice it must leave the strip hidden and keep no
    // address for a tap.
    banner->changeSelfIDDatas();
    EXPECT_FALSE(banner->m_SelfIdView()->isVisible());
    EXPECT_TRUE(banner->m_CopyUrl().isEmpty());

    // Switching off takes away both the banner object and its strip. The search by object name
    // looks at the view itself, so a strip left behind would be found even though the banner
    // pointer is null.
    root->setIsShowAds(false);
    EXPECT_FALSE(root->m_GadAndIadViews());
    EXPECT_TRUE(root->view()->findChildren<QWidget*>("m_SelfIdView").isEmpty());
}

// Runs on the pad, whose strip is 90 high; the notice test below covers the phone sizes.
TEST_F(Promotion, OneAppShowsOnEveryTickAndATapOpensItsStorePage)
{
    useList(kOneApp);
    quint32 next = 0;
    // Rising numbers give both even and odd picks. Without a notice neither kind may change what
    // is shown.
    CGADAndIAdViews::setRandomForTesting([&next] { return next++; });
    CBaseViewController* root = openScreen(platform::Device::Idiom::Pad);
    CGADAndIAdViews* banner = bannerOn(root);
    ASSERT_TRUE(banner);
    QWidget* strip = banner->m_SelfIdView();
    ASSERT_TRUE(strip);
    EXPECT_TRUE(strip->isVisible());
    // At the bottom, as wide as the screen; it follows the screen's size.
    EXPECT_EQ(strip->geometry(), QRect(0, root->view()->height() - 90, root->view()->width(), 90));
    // 5 above, 80 of picture and 5 below fill the height of 90. The title starts at 100, which is
    // 15 + 80 + 5.
    EXPECT_EQ(banner->m_ImageView()->geometry(), QRect(15, 5, 80, 80));
    EXPECT_EQ(banner->m_TitleLabel()->geometry().left(), 100);
    // The new size reaches the strip through events, so the test waits for the width to match
    // before it looks at the bottom edge.
    screen->window->resize(screen->window->size() + QSize(60, 40));
    ASSERT_TRUE(testsupport::waitFor([&] { return strip->width() == root->view()->width(); }));
    EXPECT_EQ(strip->geometry().bottom(), root->view()->rect().bottom());
    EXPECT_EQ(strip->palette().color(QPalette::Window), CSkinManager::getSkinManager()->specialBackColor2());

    for (int tick = 0; tick < 4; ++tick) {
        banner->changeSelfIDDatas();
        EXPECT_EQ(banner->m_TitleLabel()->text(), "Solo") << tick;
        EXPECT_EQ(banner->m_DetailLabel()->text(), "The only one") << tick;
        EXPECT_EQ(banner->m_CopyUrl(), store("333")) << tick;
    }
    EXPECT_FALSE(banner->m_ImageView()->image().isNull());

    PromotionUrlRecorder outside;
    // A real click on the strip, where the next test calls doViewTap() itself; this one also
    // proves that the strip passes its clicks on.
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->rect().center());
    EXPECT_EQ(outside.urls, QStringList{store("333")});
    EXPECT_TRUE(popped.isEmpty());
}

// With a notice set, an even pick shows the notice and an odd one an app. Link type 1 opens in the
// pop-up browser; 2 and 0 go to the desktop.
TEST_F(Promotion, ANoticeShowsEveryOtherPickAndItsLinkTypeChoosesWhereItOpens)
{
    useList(kOneApp);
    const struct {
        int linkType;
        bool inPopUp;
    } cases[] = {{1, true}, {2, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linkType);
        popped.clear();
        CGADAndIAdViews::setNoticeForTesting(
            CGADAndIAdViews::Notice{"Update", "Version 2 is here", "https://tarnvel.org/news.html", c.linkType});
        quint32 bit = 0;
        // The lambda reads bit by reference, so setting it to 1 further down changes the next pick
        // without installing another picker.
        CGADAndIAdViews::setRandomForTesting([&bit] { return bit; });
        CBaseViewController* root = openScreen();
        CGADAndIAdViews* banner = bannerOn(root);
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->m_TitleLabel()->text(), "Update");
        EXPECT_EQ(banner->m_DetailLabel()->text(), "Version 2 is here");
        // Phone sizes.
        EXPECT_EQ(banner->m_SelfIdView()->height(), 50);
        // The phone's strip follows the same sum: 5 + 40 + 5 = 50.
        EXPECT_EQ(banner->m_ImageView()->geometry(), QRect(10, 5, 40, 40));

        PromotionUrlRecorder outside;
        banner->doViewTap();
        EXPECT_EQ(popped, c.inPopUp ? QStringList{"https://tarnvel.org/news.html"} : QStringList());
        EXPECT_EQ(outside.urls, c.inPopUp ? QStringList() : QStringList{"https://tarnvel.org/news.html"});

        // An odd pick shows the app; its tap goes to the store outside.
        bit = 1;
        banner->changeSelfIDDatas();
        EXPECT_EQ(banner->m_TitleLabel()->text(), "Solo");
        popped.clear();
        banner->doViewTap();
        EXPECT_TRUE(popped.isEmpty());
        // Only the last address counts: with link types 2 and 0 the recorder already holds the
        // notice's address from the first tap, with type 1 it was empty.
        EXPECT_EQ(outside.urls.last(), store("333"));
    }
}

// Hiding removes the timer but keeps the banner; showing brings back the same text without a
// timer. Only the next appearance of the screen starts one again.
TEST_F(Promotion, HiddenBannerComesBackUnchangedUntilTheScreenRestartsItsTimer)
{
    useList(kTwoApps);
    quint32 next = 0;
    CGADAndIAdViews::setRandomForTesting([&next] { return next++; });
    CBaseViewController* root = openScreen();
    CGADAndIAdViews* banner = bannerOn(root);
    ASSERT_TRUE(banner);
    const QString shown = banner->m_TitleLabel()->text();
    // The first number is 0, which picks the first app in key order, a-draw.
    EXPECT_EQ(shown, "Alpha Draw");

    root->hideAds();
    EXPECT_FALSE(banner->m_SelfIdView()->isVisible());
    EXPECT_FALSE(banner->m_Timer());
    root->showAds();
    EXPECT_TRUE(banner->m_SelfIdView()->isVisible());
    EXPECT_EQ(banner->m_TitleLabel()->text(), shown);
    EXPECT_FALSE(banner->m_Timer());

    // Appearing again restarts the timer of the same banner.
    root->viewDidDisappear(false);
    root->viewDidAppear(false);
    EXPECT_EQ(root->m_GadAndIadViews(), banner);
    ASSERT_TRUE(banner->m_Timer());
    EXPECT_TRUE(banner->m_Timer()->isActive());
    // Fires the signal instead of waiting for the interval. Unlike a direct call to
    // changeSelfIDDatas(), this also proves that the new timer is connected to the banner.
    ASSERT_TRUE(QMetaObject::invokeMethod(banner->m_Timer(), "timeout"));
    EXPECT_EQ(banner->m_TitleLabel()->text(), "Beta Notes");
}

// State 0 leaves the banner, 1 keeps it hidden, 2 removes it at once, and 3 shows it until the
// delayed closeAds runs.
TEST_F(Promotion, DeviceBannerStatesApplyEachTimeTheScreenAppears)
{
    useList(kOneApp);
    const struct {
        int state;
        bool visible;
        bool kept;
        bool keptAfterDelay;
    } cases[] = {{0, true, true, true}, {1, false, true, true}, {2, false, false, false}, {3, true, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        CBaseViewController* root = openScreen();
        // openScreen() makes a phone, so the phone's state must decide. The pad's stays 0, which
        // would keep the banner visible if it were read by mistake.
        root->m_IphoneAdShowState = c.state;
        root->m_IpadAdShowState = 0;
        bannerOn(root);
        root->viewDidAppear(false);
        // Fetched again after the appearance, because state 2 has removed the banner by then and a
        // pointer from bannerOn() would be stale.
        CGADAndIAdViews* banner = root->m_GadAndIadViews();
        EXPECT_EQ(bool(banner), c.kept);
        if (banner) {
            EXPECT_EQ(banner->m_SelfIdView()->isVisible(), c.visible);
        }
        // Runs the delayed call now instead of waiting. In states 0 and 1 the banner must still be
        // there afterwards.
        testsupport::runDelayedNow(root, QStringLiteral("closeAds"));
        EXPECT_EQ(bool(root->m_GadAndIadViews()), c.keptAfterDelay);
    }
}

TEST_F(Promotion, RatingPromptOpensTheReviewPageInThePopUpBrowser)
{
    openScreen();
    // Index -1 stands for no button and must open nothing. Index 0 opens the review page and also
    // ends the asking for this version.
    CNotifyObjForNoteMakeScore::createNotifyObjIns()->alertAction(nullptr, -1);
    EXPECT_TRUE(popped.isEmpty());
    CNotifyObjForNoteMakeScore::createNotifyObjIns()->alertAction(nullptr, 0);
    EXPECT_EQ(popped, QStringList{"https://store.tarnvel.org/app/id6400000001?action=write-review"});
    EXPECT_FALSE(CGlobals::getGlobals()->getIsThisVersionNeedToScore());
}

// The list has z before a, and texts with markup characters, so both the order and the escaping of
// the written pages can be seen.
TEST_F(Promotion, SiteIndexPagesListTheAppsInOrderWithPlainTexts)
{
    const QString path = testsupport::home() + QStringLiteral("/appset.plist");
    ASSERT_TRUE(testsupport::writeFile(path, R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>z</key><dict><key>enname</key><string>Zed &lt;b&gt;</string><key>cnname</key><string>泽</string>
  <key>endesc</key><string>"quoted" &amp; more</string><key>cndesc</key><string>引号</string>
  <key>icon</key><string>z.png</string><key>id</key><string>9</string></dict>
<key>a</key><dict><key>enname</key><string>Ace</string><key>cnname</key><string>王牌</string>
  <key>endesc</key><string>First</string><key>cndesc</key><string>第一</string>
  <key>icon</key><string>a.png</string><key>id</key><string>1</string></dict>
</dict></plist>)"));
    CMyAppController::setAppSetPathForTesting(path);
    const QString out = testsupport::home() + QStringLiteral("/site");
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(CMakeWebIndex::makeEnglish(out));
    ASSERT_TRUE(CMakeWebIndex::makeChine(out));
    const QString en = QString::fromUtf8(testsupport::readFile(out + QStringLiteral("/myproductsen.html")));
    const QString cn = QString::fromUtf8(testsupport::readFile(out + QStringLiteral("/myproductscn.html")));
    EXPECT_TRUE(en.startsWith(CMakeWebIndex::getEnBegin()));
    EXPECT_TRUE(en.endsWith(CMakeWebIndex::getEnEnd()));
    // A missing text would give index -1 and still count as smaller; the link check on the next
    // line makes sure that "Ace" is there.
    EXPECT_LT(en.indexOf("Ace"), en.indexOf("Zed"));
    EXPECT_TRUE(en.contains("<a href=\"" + store("1") + "\">Ace</a>"));
    // The plist reader turns the entities into a real <b>, so the page writer has to escape the
    // name again. Otherwise the browser would take it as a tag.
    EXPECT_TRUE(en.contains("Zed &lt;b&gt;"));
    EXPECT_TRUE(en.contains("&quot;quoted&quot; &amp; more"));
    EXPECT_FALSE(en.contains("<b>"));
    EXPECT_TRUE(en.contains("<img src=\"../appicon/a.png\" width=\"57\" height=\"57\""));
    EXPECT_TRUE(cn.startsWith(CMakeWebIndex::getBegin()));
    EXPECT_LT(cn.indexOf("王牌"), cn.indexOf("泽"));
    EXPECT_TRUE(cn.contains("第一"));
    // A folder that cannot take the page.
    EXPECT_FALSE(CMakeWebIndex::makeEnglish(out + QStringLiteral("/missing/deeper")));
}

// The width covers the text from the start of the line up to the selection, and the height is that
// of one line even when there is no text.
TEST(TextViewMeasure, WidthOfTheCursorLineBeforeTheSelection)
{
    QFont font;
    font.setPixelSize(17);
    const QFontMetricsF metrics(font);
    // In the second case the first line takes 6 characters with its newline, so position 14 lies 8
    // into the second, after "    b = ". Position 8 in "one\ntwo\n" follows the last newline and
    // gives nothing. Position 99 is cut to the end of the text.
    const struct {
        const char* text;
        int start;
        const char* before;
    } cases[] = {
        {"print(1)", 5, "print"},
        {"a = 1\n    b = 2", 14, "    b = "},
        {"one\ntwo\n", 8, ""},
        {"x", 99, "x"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        const QSizeF size = CUseOpForDoSomeThing::countTextViewIconPoint(QString::fromUtf8(c.text), c.start, font);
        EXPECT_DOUBLE_EQ(size.width(), metrics.horizontalAdvance(QString::fromUtf8(c.before))) << c.text;
        EXPECT_DOUBLE_EQ(size.height(), metrics.height()) << c.text;
    }
    QPlainTextEdit plain;
    plain.setFont(font);
    plain.setPlainText("def f():\n    return 1");
    QTextCursor cursor = plain.textCursor();
    // The second line starts at 9, so 13 lies after its four spaces, and moving on to 19 selects
    // "return". The expected width is that of the spaces alone: the selection's start counts, not
    // the cursor at its end.
    cursor.setPosition(13);
    cursor.setPosition(19, QTextCursor::KeepAnchor);
    plain.setTextCursor(cursor);
    EXPECT_DOUBLE_EQ(CUseOpForDoSomeThing::countTextViewIconPoint(&plain).width(), metrics.horizontalAdvance("    "));
    QTextEdit rich;
    rich.setFont(font);
    rich.setPlainText("ab\ncd");
    QTextCursor richCursor = rich.textCursor();
    // Without a selection the cursor itself counts. Position 4 in "ab\ncd" lies between c and d,
    // so only "c" is measured.
    richCursor.setPosition(4);
    rich.setTextCursor(richCursor);
    EXPECT_DOUBLE_EQ(CUseOpForDoSomeThing::countTextViewIconPoint(&rich).width(), metrics.horizontalAdvance("c"));
}

} // namespace

#include "PromotionTest.moc"
