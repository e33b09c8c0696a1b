/*
 * Checks the rules for typed and loadable addresses, the choice of the new-tab page, PDF file
 * names, and the storage and suggestion of bookmarks, all without opening a browser window. Most
 * tests run tables of input through static functions. The storage tests share two things that
 * outlive a test, the stored bookmark entry and the CUrlManager instance, so their fixture clears
 * both before and after each one. Tests that change the language or the web-app setting on the
 * global object set them again at their end.
 */
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CUseOpForCheckWebMain.h"
#include "platform/core/PlatformPaths.h"
#include "platform/core/UserDefaults.h"
#include "readers/screens/BookmarkObject.h"
#include "readers/screens/CUrlManager.h"
#include "readers/screens/CWebBrowserView.h"
#include "readers/screens/CWebPage.h"
#include "readers/screens/CWebToPdf.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Each test starts with no stored bookmarks and no manager instance, so neither an earlier test
// nor a list left in the defaults shows up in its results.
class BookmarkStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UserDefaults::standard().remove(BookmarkObject::storeKey());
        // Removing the stored entry alone would leave an instance made by an earlier test in
        // place, so the two are cleared together.
        CUrlManager::clearInstance();
    }
    void TearDown() override
    {
        platform::UserDefaults::standard().remove(BookmarkObject::storeKey());
        CUrlManager::clearInstance();
    }
};

TEST(AddressRulesTest, TypedTextBecomesTheAddressTheRulesGive)
{
    const struct {
        const char* typed;
        const char* expected; // empty: no request
    } cases[] = {
        {"/tmp/a%20b.txt", "file:///tmp/a b.txt"},
        {"file:///tmp/a%20b.txt", "file:///tmp/a b.txt"},
        {"file://file:///tmp/x.html", "file:///tmp/x.html"},
        {"example.org/page", "http://example.org/page"},
        {"http://example.org", "http://example.org"},
        {"https://example.org/x?q=1", "https://example.org/x?q=1"},
        {"ftp://example.org", ""},
        // Never run: they only ever become an http address, or none.
        {"javascript:alert(1)", ""},
        {"data:text/html,<script>alert(1)</script>", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const QUrl url = CWebBrowserView::urlForAddress(QString::fromUtf8(c.typed));
        SCOPED_TRACE(c.typed);
        // An empty expectation is looser than it seems: no address passes, and so does an http
        // one. What must not come out is an address that kept the javascript or data scheme.
        if (*c.expected == 0) {
            EXPECT_TRUE(url.isEmpty() || url.scheme() == QLatin1String("http")) << url.toString().toStdString();
            EXPECT_NE(url.scheme(), QLatin1String("javascript"));
            EXPECT_NE(url.scheme(), QLatin1String("data"));
        } else {
            EXPECT_EQ(url.toString(QUrl::PrettyDecoded), QString::fromUtf8(c.expected));
        }
    }
}

TEST(AddressRulesTest, OnlyWebAddressesAndLocalFilesOfTheAppAreLoaded)
{
    const QString docs = platform::PlatformPaths::documents();
    ASSERT_TRUE(testsupport::writeFile(docs + QStringLiteral("/page.html"), "<p>x</p>"));
    const QString outside = QDir::tempPath() + QStringLiteral("/tarnvel-outside-page.html");
    // The file really exists, so a refusal further down cannot be put down to a missing file.
    ASSERT_TRUE(testsupport::writeFile(outside, "<p>secret</p>"));
    // A link inside the documents that leads out of them.
    QFile::remove(docs + QStringLiteral("/escape.html"));
    // Creating a link fails when the name is already taken, so one left by an earlier run is
    // removed first.
    ASSERT_TRUE(QFile::link(outside, docs + QStringLiteral("/escape.html")));
    const struct {
        QUrl url;
        bool allowed;
    } cases[] = {
        {QUrl(QStringLiteral("http://127.0.0.1:8080/")), true},
        {QUrl(QStringLiteral("https://example.org/")), true},
        {QUrl(QStringLiteral("about:blank")), true},
        {QUrl::fromLocalFile(docs + QStringLiteral("/page.html")), true},
        {QUrl::fromLocalFile(docs + QStringLiteral("/../Library/x.plist")), false},
        {QUrl::fromLocalFile(docs + QStringLiteral("/escape.html")), false},
        {QUrl::fromLocalFile(platform::PlatformPaths::resources() + QStringLiteral("/PubPathResources/allapps/myproducts.html")), true},
        {QUrl::fromLocalFile(outside), false},
        {QUrl(QStringLiteral("file:///etc/passwd")), false},
        {QUrl(QStringLiteral("file://otherhost/share/x.html")), false},
        {QUrl(QStringLiteral("javascript:alert(1)")), false},
        {QUrl(QStringLiteral("data:text/html,<b>x</b>")), false},
        {QUrl(QStringLiteral("ftp://example.org/")), false},
        {QUrl(QStringLiteral("chrome://settings")), false},
        {QUrl(QStringLiteral("view-source:http://example.org/")), false},
    };
    // Two refused cases begin with the documents path as text: one climbs out with "..", the other
    // is the link. A check that only compared the start of the path would let both through and
    // fail here.
    for (const auto& c : cases)
        EXPECT_EQ(CWebPage::isAllowedUrl(c.url), c.allowed) << c.url.toString().toStdString();
    QFile::remove(outside);
}

TEST(AddressRulesTest, NewTabsOpenTheWebProductsPageOnlyWhenTheRemoteSettingsAllowIt)
{
    CGlobals* g = CGlobals::getGlobals();
    // Kept so that the language can be put back at the end; the loop below changes it for every
    // case.
    const int language = g->languageType();
    const struct {
        int useWebApp;
        int languageType; // 1 Chinese, 2 English
        int pick;         // the host the random pick gives
        const char* expected; // empty: the page shipped with the app
    } cases[] = {
        {0, 2, 0, ""},
        {0, 1, 1, ""},
        {1, 2, 0, "https://tarnvel.org/allapps/myproductsen.html"},
        {1, 1, 1, "https://www.tarnvel.org/allapps/myproductscn.html"},
        {2, 2, 1, "https://www.tarnvel.org/allapps/myproductsen.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.useWebApp << "/" << c.languageType << "/" << c.pick);
        g->setIsUseWebApp(c.useWebApp);
        g->setLanguageType(c.languageType, false);
        // Replaces the random choice by the case's own pick, and checks that the choice is made
        // between exactly two hosts.
        CUseOpForCheckWebMain::setPickForTesting([&c](int count) {
            EXPECT_EQ(count, 2);
            return c.pick;
        });
        if (*c.expected == 0) {
            EXPECT_TRUE(CUseOpForCheckWebMain::getTheWebUrl().isNull());
            // The file name of the shipped page comes from the language table, so it is looked up
            // after the case's language is set. The page must also pass the loading rule, or a new
            // tab could not show it.
            const QUrl shipped = QUrl::fromLocalFile(CFunction::getAllAppFullPath(
                CLanguageManager::getGlobalValueByKey(QStringLiteral("myproductsname"))));
            EXPECT_EQ(CWebBrowserView::productPageUrl(), shipped);
            EXPECT_TRUE(CWebPage::isAllowedUrl(shipped));
        } else {
            EXPECT_EQ(CUseOpForCheckWebMain::getTheWebUrl(), QString::fromLatin1(c.expected));
            EXPECT_EQ(CWebBrowserView::productPageUrl(), QUrl(QString::fromLatin1(c.expected)));
        }
    }
    // Both hosts are picked by the random source.
    CUseOpForCheckWebMain::setPickForTesting({});
    g->setIsUseWebApp(1);
    QSet<QString> hosts;
    // Stops as soon as both hosts were seen. If the two are equally likely, 200 draws miss one of
    // them with a chance of 2 in 2^200, so the loop does not make the test flaky.
    for (int i = 0; i < 200 && hosts.size() < 2; ++i)
        hosts.insert(QUrl(CUseOpForCheckWebMain::getTheWebUrl()).host());
    EXPECT_EQ(hosts, QSet<QString>({QStringLiteral("tarnvel.org"), QStringLiteral("www.tarnvel.org")}));
    // Both settings live in the global object, so they are set back for the tests that run later
    // in the same process.
    g->setIsUseWebApp(0);
    g->setLanguageType(language, false);
}

// The shipped new-tab page, in each language, points at the bookmark button
// by the button's own ribbon (the path its picture is rendered from), with
// a name for readers that show no pictures.
TEST(AddressRulesTest, TheNewTabPageShowsTheBookmarkButtonsPicture)
{
    // Captures the outline of the first path element in a text; the picture and the page are
    // compared by that string alone.
    const QRegularExpression pathOf(QStringLiteral("<path d=\"([^\"]+)\""));
    const QString button = QString::fromUtf8(testsupport::readFile(testsupport::sourceDir() + "/resources/images-src/web-bookmark.svg"));
    const QRegularExpressionMatch ribbon = pathOf.match(button);
    ASSERT_TRUE(ribbon.hasMatch());
    CGlobals* g = CGlobals::getGlobals();
    for (const int language : {2, 1}) {
        SCOPED_TRACE(language);
        g->setLanguageType(language, false);
        const QString page = QString::fromUtf8(testsupport::readFile(CFunction::getAllAppFullPath(
            CLanguageManager::getGlobalValueByKey(QStringLiteral("myproductsname")))));
        ASSERT_FALSE(page.isEmpty());
        // U+2605 is the black star character: the page has to draw the button's own picture and
        // not a star in its text.
        EXPECT_FALSE(page.contains(QChar(0x2605)));
        const QRegularExpressionMatch shown = pathOf.match(page);
        ASSERT_TRUE(shown.hasMatch());
        EXPECT_EQ(shown.captured(1), ribbon.captured(1));
        EXPECT_TRUE(page.contains(QStringLiteral("aria-label=\"")));
    }
    // Leaves the process in language 2, since the loop ended in language 1.
    g->setLanguageType(2, false);
}

// Slashes become underscores, so "../../x/y" turns into the single name ".._.._x_y.pdf", and a
// title of just ".." turns into "_.pdf".
TEST(AddressRulesTest, PdfFileNamesStayInTheirFolder)
{
    EXPECT_EQ(CWebToPdf::fileNameForTitle(QStringLiteral("News")), QStringLiteral("News.pdf"));
    EXPECT_EQ(CWebToPdf::fileNameForTitle(QStringLiteral("../../x/y")), QStringLiteral(".._.._x_y.pdf"));
    EXPECT_EQ(CWebToPdf::fileNameForTitle(QStringLiteral("..")), QStringLiteral("_.pdf"));
}

// The three entries cover what a text format could change on the way: markup characters with an
// ampersand, an entry with no address, and a name and path outside ASCII.
TEST_F(BookmarkStoreTest, ListSurvivesARestartInOrderWithPlainTexts)
{
    const QList<BookmarkObject> list{
        BookmarkObject(QStringLiteral("<b>Bold</b> & co"), QUrl(QStringLiteral("http://a.example/x?y=1&z=2"))),
        BookmarkObject(QStringLiteral("No address"), QUrl()),
        BookmarkObject(QStringLiteral("名字"), QUrl(QStringLiteral("https://b.example/%E4%B8%AD"))),
    };
    BookmarkObject::saveStored(list);
    // Stands for the restart: the list read next has to equal the saved one, order included.
    platform::UserDefaults::standard().reset();
    EXPECT_EQ(BookmarkObject::loadStored(), list);
}

TEST_F(BookmarkStoreTest, DataThatDoesNotDecodeIsAnEmptyList)
{
    // The length is given because the first byte is zero and would end a plain C string: 2 control
    // bytes and 7 letters make 9. The other two are an object where a list is expected and a list
    // that breaks off.
    for (const QByteArray& bad : {QByteArray("\x00\x01garbage", 9), QByteArray("{\"name\":1}"), QByteArray("[1,2")}) {
        platform::UserDefaults::standard().setValue(BookmarkObject::storeKey(), bad);
        EXPECT_TRUE(BookmarkObject::loadStored().isEmpty());
        // Without this the search could be answered by an instance made for the previous bad
        // value. An empty search text matches everything, so only the built-in hosts may come
        // back.
        CUrlManager::clearInstance();
        EXPECT_EQ(CUrlManager::searchUrl(QString()), CUrlManager::baseHosts());
    }
}

TEST_F(BookmarkStoreTest, SuggestionsFilterHostsThenBookmarksAsTyped)
{
    BookmarkObject::saveStored({BookmarkObject(QStringLiteral("one"), QUrl(QStringLiteral("http://www.bing.com/a"))),
                                BookmarkObject(QStringLiteral("none"), QUrl()),
                                BookmarkObject(QStringLiteral("two"), QUrl(QStringLiteral("http://www.bing.com/a")))});
    CUrlManager::clearInstance();
    const QStringList all = CUrlManager::searchUrl(QString());
    // Five built-in hosts and two bookmarks: the entry without an address is left out, while the
    // two that share an address are both kept.
    ASSERT_EQ(all.size(), 7);
    EXPECT_EQ(all.mid(0, 5), CUrlManager::baseHosts());
    // The built-in entries are bare host names.
    for (const QString& host : CUrlManager::baseHosts())
        EXPECT_EQ(QUrl(QStringLiteral("http://") + host).host(), host);
    // The match is on any part of the text and minds the case: "bing" finds the host and both
    // bookmarks, "BING" finds nothing. Hosts come before bookmarks.
    const struct {
        const char* typed;
        QStringList expected;
    } cases[] = {
        {"bing", {QStringLiteral("www.bing.com"), QStringLiteral("http://www.bing.com/a"),
                  QStringLiteral("http://www.bing.com/a")}},
        {"BING", {}},
        {"duck", {QStringLiteral("duckduckgo.com")}},
        {"tarnvel", {QStringLiteral("tarnvel.org"), QStringLiteral("www.tarnvel.org")}},
        {"zzz", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CUrlManager::searchUrl(QString::fromUtf8(c.typed)), c.expected) << c.typed;
}

} // namespace
