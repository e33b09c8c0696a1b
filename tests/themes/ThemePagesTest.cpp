// The theme settings page, the theme editor, the shared and used theme lists
// with a theme server on 127.0.0.1, and the sample login screen.
#include "appearance/CBackView.h"
#include "appearance/CMBProgressHUD.h"
#include "appearance/CRefreshTableHeadView.h"
#include "appearance/CSkinManager.h"
#include "appearance/CTableJumpButtons.h"
#include "editor/text/CLineNumTextViewForTheme.h"
#include "editor/engine/CWordColorManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/Label.h"
#include "foundation/shell/CChooseColorControllerDelegate.h"
#include "foundation/shell/CScreenRegistry.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/ColorWheel.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/widgets/ImageView.h"
#include "platform/core/PlatformPaths.h"
#include "platform/widgets/Switch.h"
#include "platform/widgets/TableView.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/Finger.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tests/support/WindowInput.h"
#include "tests/themes/ThemeTestServer.h"
#include "themes/screens/CDoChangeTheme.h"
#include "themes/engine/COneColorData.h"
#include "themes/engine/COneThemeData.h"
#include "themes/screens/CThemeController.h"
#include "themes/screens/CThemeDataOp.h"
#include "themes/screens/CThemePageSupport.h"
#include "themes/screens/CThemeServer.h"
#include "themes/engine/CUsedThemeDatas.h"
#include "themes/screens/QQViewController.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::text;

// The bottom page of the test window. It holds a plain CBackView and no controls, so what a test
// finds on screen comes from the page presented over it, and dismissing that page leaves nothing
// behind for the next round of a loop.
class ThemeRoot : public platform::ViewController {
public:
    void loadView() override { setView(new CBackView); }
};

// An opener that counts what the pages tell it.
class ThemeOpenerProbe : public CSysThemeControllerDelegate,
                         public CUsedThemeControllerDelegate,
                         public CColorThemeControllerDelegate {
public:
    void refreshTheInterface() override { ++refreshed; }
    void doRefreshTextColorFontSize() override { ++restyled; }
    int refreshed = 0;
    int restyled = 0;
};

// Builds one record in the form the server sends and the used list stores: id, name, theme and
// time joined by double semicolons. The theme part has 16 fields split by single semicolons, and
// the background is the third. With back "1,1,1" it starts "Sans;17;1,1,1;10,10,10". A test that
// gives each record its own background can tell from the skin which one was applied.
QString themeRecordText(int id, const QString& name, const QString& back)
{
    const QString theme = QStringLiteral("Sans;17;%1;10,10,10;0,0,200;0;0;Mono;15;1,2,3;4,5,6;7,8,9;10,11,12;13,14,15;1;0")
                              .arg(back);
    return COneColorData::recordText(id, name, theme, QStringLiteral("2026-01-02 03:04:05"));
}

// The settings, the skin, the used themes and the language are process-wide and outlive a test, so
// the fixture resets them both before and after each one. Tests reach pages through present(),
// read notices through hudText() and check what landed on disk through plistValue().
class ThemePages : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UserDefaults::standard().reset();
        platform::Device::setIdiom(platform::Device::Idiom::Phone);
        testsupport::resetHome();
        CGlobals::resetForTesting();
        CSkinManager::resetForTesting();
        CUsedThemeDatas::clearUsedThemeDatas();
        CLanguageManager::setGlobalLanguageType(2);
        CFunction::clearFullPathName();
        // Replaces the colour chooser with one that answers at once: it notes the colour the page
        // offered as a start, hands chosenColor to the delegate and returns nullptr, as there is
        // no page to show. The whole choice is over when tapRow() returns. chosenColor is read at
        // that moment, so a test must set it before the tap.
        CScreenRegistry::pages().chooseColor = [this](CChooseColorControllerDelegate* delegate,
                                                      const QColor& start) -> platform::ViewController* {
            chooserStart = start;
            delegate->sureChooseColor(chosenColor);
            return nullptr;
        };
        CThemeServer::setTimeoutMsForTesting(0);
    }
    void TearDown() override
    {
        // The window goes first, while the singletons its pages use are still in the state the
        // test left them in. The chooser hook is cleared next because it captures this fixture,
        // which is destroyed soon after; a later call through it would use a dead pointer.
        m_Window.reset();
        CScreenRegistry::pages().chooseColor = {};
        // One test shortens the timeout to 300 ms; this keeps that from reaching the tests that
        // run after it.
        CThemeServer::setTimeoutMsForTesting(0);
        CLanguageManager::setGlobalLanguageType(2);
        CFunction::clearFullPathName();
        CUsedThemeDatas::clearUsedThemeDatas();
        CSkinManager::resetForTesting();
        CGlobals::resetForTesting();
    }
    // The new window is built before the assignment destroys the old one, so for a moment both
    // exist. Tests that change the language between windows call m_Window.reset() themselves, so
    // the old pages are gone before the next ones are made.
    void show(platform::Device::Idiom idiom = platform::Device::Idiom::Phone)
    {
        m_Window = std::make_unique<testsupport::ScreenWindow>(idiom, new ThemeRoot);
    }
    // Opens a phone window on first use, so a test that needs a Pad must call show() before its
    // first present(). Later calls reuse the same window. The page comes back with its own type,
    // which lets a test create and present it in one expression.
    template <class Page> Page* present(Page* page)
    {
        if (!m_Window)
            show();
        return m_Window->present(page);
    }
    // Looks through all widgets of the application, because a notice need not be a child of the
    // page under test. It returns the first visible one's text, and an empty string when none is
    // up, so the upload test can wait for hudText() to become empty.
    static QString hudText()
    {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* hud = qobject_cast<CMBProgressHUD*>(w); hud && hud->isVisible())
                return hud->labelText();
        return {};
    }
    // Hides notices left over from an earlier step, so that the next hudText() can't pass on an
    // old text. The qualified call picks Qt's own hide(), whatever CMBProgressHUD declares under
    // that name. The widgets are hidden, not deleted.
    static void clearHuds()
    {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* hud = qobject_cast<CMBProgressHUD*>(w))
                hud->QWidget::hide();
    }
    // Pulls the shared list and waits for the answer.
    static void pull(CSystemThemeController* page)
    {
        // Calls the page as its refresh header would, without a drag, then waits for the loading
        // flag to drop. A failed ASSERT here leaves only this helper, not the test that called it,
        // so the checks after pull() still run and may fail as a consequence.
        page->egoRefreshTableHeaderDidTriggerRefresh(page->m_RefreshHeadView());
        ASSERT_TRUE(testsupport::waitFor([&] { return !page->m_IsLoading(); }));
    }
    static QStringList names(const QList<std::shared_ptr<COneColorData>>& rows)
    {
        QStringList out;
        for (const auto& r : rows)
            out << r->name;
        return out;
    }
    // Evaluates a Python expression over a plist in the documents folder, with d as the loaded
    // file, and returns its repr. It proves what was written to disk, not what the singletons hold
    // in memory. The expected text is therefore Python's: True and False, lists in square
    // brackets, and a tuple in parentheses when the expression has a comma, as in "(False, [12,
    // 34, 56])".
    static std::string plistValue(const QString& file, const QString& expression)
    {
        const auto r = testsupport::python(
            "import plistlib,sys;d=plistlib.load(open(sys.argv[1],'rb'));print(repr((" + expression + ")))",
            {platform::PlatformPaths::documents() + "/" + file});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        return r.out.trimmed().toStdString();
    }

    // What the replaced chooser answers. Tests change it between taps, and the hook reads the
    // current value each time.
    QColor chosenColor = QColor(12, 34, 56);
    QColor chooserStart;
    std::unique_ptr<testsupport::ScreenWindow> m_Window;
};

// ---- shared list ------------------------------------------------------------------

TEST_F(ThemePages, SharedListPagesThroughTheServer)
{
    // Page 1 carries three records joined by triple semicolons, page 2 carries the server's words
    // for no data, and any other page gets an empty body. The test counts requests, so a page
    // asked for twice or too early shows up in the numbers.
    testsupport::ThemeTestServer server([](const testsupport::ThemeTestServer::Request& r) -> std::optional<QByteArray> {
        const QString page = r.query.queryItemValue("page");
        if (page == "1")
            return (themeRecordText(101, "One", "1,1,1") + ";;;" + themeRecordText(102, "Two", "2,2,2") + ";;;"
                    + themeRecordText(103, "Three", "3,3,3"))
                .toUtf8();
        if (page == "2")
            return QByteArray("无数据");
        return QByteArray();
    });
    CGlobals::getGlobals()->setThemeServerUrl(server.baseUrl(), true);
    ThemeOpenerProbe opener;
    auto* page = present(CSystemThemeController::createSystemThemeController(&opener));
    EXPECT_EQ(names(page->m_TableValues()),
              (QStringList{"默认主题(default)", "Pale Grey", "Midnight", "Deep Sea", "Sky"}));
    EXPECT_TRUE(server.requests().isEmpty()) << "nothing is asked before the first pull";

    pull(page);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].path, "/theme/see.aspx");
    EXPECT_EQ(server.requests()[0].query.queryItemValue("type"), "1");
    // New rows go above the built-in ones, and the last record of the answer comes first: sent as
    // One, Two, Three, shown as Three, Two, One, with the default theme pushed down to fourth
    // place.
    EXPECT_EQ(names(page->m_TableValues()).mid(0, 4), (QStringList{"Three", "Two", "One", "默认主题(default)"}));
    EXPECT_EQ(page->m_CurrPage(), 2);

    pull(page);
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(page->m_IsNoData());
    // Three rows from page 1 and the five built-in ones make eight; the answer for page 2 added
    // none but set the no-data flag.
    EXPECT_EQ(page->m_TableValues().size(), 8);
    // No more pages: the header closes without asking.
    page->egoRefreshTableHeaderDidTriggerRefresh(page->m_RefreshHeadView());
    // The loading flag goes up even though no request is sent, and drops a little later. The wait
    // is needed before the request count and the header's state mean anything.
    EXPECT_TRUE(page->m_IsLoading());
    ASSERT_TRUE(testsupport::waitFor([&] { return !page->m_IsLoading(); }));
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(page->m_RefreshHeadView()->state(), 1);
}

TEST_F(ThemePages, WithoutAServerTheBuiltInThemesStayAndANoticeShows)
{
    // A server that never answers, one that closed, and none at all.
    testsupport::ThemeTestServer silent([](const auto&) { return std::nullopt; });
    QString closedUrl;
    {
        // This server lives just long enough to give its address. When the block ends it is gone,
        // so closedUrl names a port that was real a moment ago and now has no server of this test
        // behind it.
        testsupport::ThemeTestServer gone([](const auto&) { return QByteArray(); });
        closedUrl = gone.baseUrl();
    }
    // The silent server accepts the request and never replies, so that case ends only by the
    // timeout. 300 ms keeps it short, well before pull() should give up waiting.
    CThemeServer::setTimeoutMsForTesting(300);
    // Four ways to have no usable server: no address, a scheme other than HTTP, a closed port and
    // one that stays silent. All must end the same way: the notice is up, the five built-in rows
    // remain, and the page number is still 1.
    for (const QString& url : {QString(), QStringLiteral("ftp://127.0.0.1/x"), closedUrl, silent.baseUrl()}) {
        CGlobals::getGlobals()->setThemeServerUrl(url, false);
        clearHuds();
        auto* page = present(CSystemThemeController::createSystemThemeController(nullptr));
        pull(page);
        EXPECT_EQ(hudText(), text("noterefresh")) << url.toStdString();
        EXPECT_EQ(page->m_TableValues().size(), 5) << url.toStdString();
        EXPECT_EQ(page->m_CurrPage(), 1) << "the same page is asked for next time";
        EXPECT_EQ(page->m_RefreshHeadView()->state(), 1);
        m_Window->root->dismissViewControllerAnimated(false);
        // The next round presents its page over the same root, so the old page has to be fully
        // gone first.
        ASSERT_TRUE(testsupport::waitFor([&] { return !m_Window->root->presentedViewController(); }));
    }
}

// Pages are outside input: what does not read is skipped, nothing is applied.
TEST_F(ThemePages, MalformedPagesAddOnlyWhatReads)
{
    const QString good = themeRecordText(7, "Good", "9,9,9");
    // Splitting a record at double semicolons gives id, name, theme and time, so index 2 is the
    // 16-field theme. The cases below reuse it and break one thing at a time around it.
    const QString goodTheme = good.split(";;")[2];
    // Each body is one answer, and added lists the names that must appear above the built-in rows.
    // In "one good among bad" the triple semicolons split off "x", the good record and some
    // scraps, and one row is left. "huge sizes" is accepted, not skipped: 99999999999 doesn't fit
    // a 32-bit int, and -5 and 100000 are out of range too, so the sizes have to be brought into
    // bounds. The binary case passes its length because the data begins with a zero byte.
    const struct {
        const char* what;
        QString body;
        QStringList added;
    } cases[] = {
        {"not a page", "<html><body>Server error</body></html>", {}},
        {"15 fields", "8;;Short;;" + goodTheme.section(';', 0, 14) + ";;t", {}},
        {"17 fields", "8;;Long;;" + goodTheme + ";;;t", {}},
        {"empty name", "8;;;;" + goodTheme + ";;t", {}},
        {"five parts", good + ";;more", {}},
        {"one good among bad", "x;;;" + good + ";;;;;;;", {"Good"}},
        {"markup as name", "9;;<b>Bold</b>\n<img src=x>;;" + goodTheme + ";;t", {"<b>Bold</b>\n<img src=x>"}},
        {"huge sizes", "10;;Big;;Sans;99999999999;1,1,1;2,2,2;3,3,3;0;0;Mono;-5;4,4,4;5,5,5;6,6,6;7,7,7;8,8,8;1;"
                       "100000;;t", {"Big"}},
        {"binary", QString::fromLatin1(QByteArray("\x00\xff\xfe;;;;\x01", 7)), {}},
    };
    for (const auto& c : cases) {
        testsupport::ThemeTestServer server([&](const auto&) { return std::optional<QByteArray>(c.body.toUtf8()); });
        CGlobals::getGlobals()->setThemeServerUrl(server.baseUrl(), false);
        // Takes the current look as text before the pull, to compare after it. Receiving themes,
        // even good ones, must not change the look; that takes a tap on a row.
        const QString before = CThemeDataOp::generalThemeColor();
        auto* page = present(CSystemThemeController::createSystemThemeController(nullptr));
        pull(page);
        // The last five rows are the built-in themes, so cutting five off the end leaves just what
        // the answer added. With nothing added the cut is empty and matches an empty list.
        EXPECT_EQ(names(page->m_TableValues().mid(0, int(page->m_TableValues().size()) - 5)), c.added) << c.what;
        // The bounds are checked on the built-in rows as well as on the added ones, since both are
        // drawn from the same fields.
        for (const auto& row : page->m_TableValues()) {
            EXPECT_GE(row->oneThemeData->interfaceFontSize, COneThemeData::kMinFontSize) << c.what;
            EXPECT_LE(row->oneThemeData->interfaceFontSize, COneThemeData::kMaxFontSize) << c.what;
            EXPECT_LE(row->oneThemeData->txtLineSpace, COneThemeData::kMaxLineSpace) << c.what;
        }
        // The rows draw, names as plain text.
        m_Window->shot(QStringLiteral("malformed"));
        EXPECT_EQ(CThemeDataOp::generalThemeColor(), before) << c.what;
        m_Window->root->dismissViewControllerAnimated(false);
        ASSERT_TRUE(testsupport::waitFor([&] { return !m_Window->root->presentedViewController(); }));
    }
}

TEST_F(ThemePages, NewRowsKeepTheSeenRowsInView)
{
    // The expected offsets all fit one sum: the growth of the content less 65, but no further than
    // the end of the list. From 1000 to 1600 gives 600 - 65 = 535. From 650 to 900 gives 250 - 65
    // = 185, just under the limit of 900 - 700 = 200. From 500 to 900 would give 335 and stops at
    // 200. At 600 high in a 700 view everything fits, so there is no offset to set.
    const struct {
        qreal before, after, visible;
        std::optional<qreal> offset;
    } cases[] = {
        {1000, 1600, 700, 535},
        {400, 600, 700, std::nullopt},
        {650, 900, 700, 900 - 700 - (65 - 50)},
        {500, 900, 700, 200},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSystemThemeController::offsetAfterNewRows(c.before, c.after, c.visible), c.offset) << c.before;
}

// A tap applies the theme to the skin, the settings and the syntax colours,
// records it once, and tells the opener.
TEST_F(ThemePages, TappingASharedThemeAppliesAndRecordsIt)
{
    ThemeOpenerProbe opener;
    auto* page = present(CSystemThemeController::createSystemThemeController(&opener));
    // The row is looked up by name, so the test doesn't depend on the order of the built-in
    // themes.
    const int deepSea = int(names(page->m_TableValues()).indexOf("Deep Sea"));
    page->m_TableView()->tapRow({0, deepSea});
    CSkinManager* skin = CSkinManager::getSkinManager();
    EXPECT_EQ(skin->backColor(), QColor(0, 43, 54));
    EXPECT_EQ(CGlobals::getGlobals()->getStatusBarStyle(), 1);
    EXPECT_EQ(CWordColorManager::getWordColorManager()->getKeyWordColor(), QColor(38, 139, 210));
    // The checks above read memory; these read the three files, since a theme that was applied but
    // not saved would be lost at the next start. Colours are stored as fractions from 0 to 1,
    // hence the multiplication by 255 and the rounding.
    EXPECT_EQ(plistValue("global.plist", "d['statusBarStyle']"), "1");
    EXPECT_EQ(plistValue("color/wordcolor.plist", "[round(x*255) for x in d['KeyWordColor']]"), "[38, 139, 210]");
    EXPECT_EQ(plistValue("skin.plist", "[round(x*255) for x in d['backGroundColor']]"), "[0, 43, 54]");
    const QString record = COneColorData::builtInThemeRecord(2, false);
    EXPECT_EQ(CUsedThemeDatas::allUsedThemes(), QStringList{record});
    EXPECT_EQ(opener.refreshed, 1);

    // A second tap on the same theme must leave a single entry, both in the list in memory and in
    // its file.
    page->m_TableView()->tapRow({0, deepSea});
    EXPECT_EQ(CUsedThemeDatas::allUsedThemes(), QStringList{record});
    EXPECT_EQ(plistValue("color/colorthemedata.plist", "len(d)"), "1");
}

TEST_F(ThemePages, AFailedWriteShowsANotice)
{
    // A directory with the file's name makes the write to skin.plist fail without touching any
    // permissions. It has to exist before the tap.
    ASSERT_TRUE(QDir().mkpath(platform::PlatformPaths::documents() + "/skin.plist"));
    auto* page = present(CSystemThemeController::createSystemThemeController(nullptr));
    page->m_TableView()->tapRow({0, int(names(page->m_TableValues()).indexOf("Sky"))});
    EXPECT_EQ(hudText(), text("themeSaveFailed").replace("%@", "skin.plist"));
    // A failed save doesn't undo the change: the notice names the file, and the new colour is in
    // use all the same.
    EXPECT_EQ(CSkinManager::getSkinManager()->backColor(), QColor(129, 203, 241));
    // The same on a settings reset.
    clearHuds();
    CThemePageSupport::applyBeginTheme();
    EXPECT_EQ(hudText(), text("themeSaveFailed").replace("%@", "skin.plist"));
    EXPECT_EQ(CSkinManager::getSkinManager()->backColor(), QColor(255, 255, 255));
    QDir(platform::PlatformPaths::documents() + "/skin.plist").removeRecursively();
}

// ---- upload -------------------------------------------------------------------------

TEST_F(ThemePages, UploadSendsTheLookAndReportsTheReply)
{
    // The server's handler captures this by reference, so setting it changes the next answer
    // without starting another server.
    QByteArray reply;
    testsupport::ThemeTestServer server([&](const auto&) { return std::optional<QByteArray>(reply); });
    CGlobals* g = CGlobals::getGlobals();
    g->setThemeServerUrl(server.baseUrl(), false);
    g->setUserEmail(QStringLiteral("someone@example.org"));
    auto* editor = present(CColorThemeController::createColorThemeController(nullptr));

    // The default look (as a reset leaves it) is a built-in theme: refused.
    ASSERT_TRUE(CDoChangeTheme::changeToBeginTheme());
    editor->startUpload();
    EXPECT_EQ(hudText(), text("themeExit"));
    EXPECT_TRUE(server.requests().isEmpty());
    clearHuds();

    // One changed colour is enough to make the look differ from the built-in themes, and the
    // uploads below go through.
    CSkinManager::getSkinManager()->changeTextColor(QColor(1, 2, 3), true);
    // The reply "1" means accepted; "0" and an empty reply both report failure. Any other reply,
    // here "2", ends the upload without an alert, which nullptr stands for.
    const struct {
        QByteArray reply;
        const char* alertKey;
    } cases[] = {{"1", "submitSuccess"}, {"0", "submitFalse"}, {"", "submitFalse"}, {"2", nullptr}};
    for (const auto& c : cases) {
        reply = c.reply;
        // The server keeps the requests of all rounds, so each round waits for one more than it
        // started with.
        const qsizetype asked = server.requests().size();
        editor->startUpload();
        EXPECT_EQ(hudText(), text("uploading"));
        // Waits for the request and for the notice to go. The request alone is too early: it is
        // counted when it reaches the server, before the page has dealt with the reply and had a
        // chance to raise its alert.
        ASSERT_TRUE(testsupport::waitFor([&] { return server.requests().size() == asked + 1 && hudText().isEmpty(); }));
        const auto& request = server.requests().last();
        EXPECT_EQ(request.path, "/theme/update.aspx");
        // The values travel percent-encoded in the URL. Full decoding is needed before the
        // address, and the theme text with its semicolons and commas, can be compared with the
        // originals.
        EXPECT_EQ(request.query.queryItemValue("name", QUrl::FullyDecoded), "someone@example.org");
        EXPECT_EQ(request.query.queryItemValue("color", QUrl::FullyDecoded), CThemeDataOp::generalThemeColor());
        platform::AlertController* alert = platform::AlertController::topAlert();
        if (!c.alertKey) {
            EXPECT_FALSE(alert) << c.reply.constData();
            continue;
        }
        ASSERT_TRUE(alert) << c.reply.constData();
        EXPECT_EQ(alert->message(), text(c.alertKey));
        // The alert is closed and waited out, because topAlert() in the next round would otherwise
        // find this one.
        alert->pressAction(0);
        ASSERT_TRUE(testsupport::waitFor([] { return !platform::AlertController::topAlert(); }));
    }

    // No server: the upload says it failed.
    g->setThemeServerUrl(QString(), false);
    editor->startUpload();
    ASSERT_TRUE(testsupport::waitFor([] { return platform::AlertController::topAlert() != nullptr; }));
    EXPECT_EQ(platform::AlertController::topAlert()->message(), text("submitFalse"));
}

TEST_F(ThemePages, UploadAsksForAnAddressUntilOneIsValid)
{
    testsupport::ThemeTestServer server([](const auto&) { return std::optional<QByteArray>("1"); });
    CGlobals::getGlobals()->setThemeServerUrl(server.baseUrl(), false);
    // Moves the look away from the built-in themes, which would be refused as in the test above.
    // No address is set here, so the upload has to ask for one.
    CSkinManager::getSkinManager()->changeTextEdgeColor(QColor(9, 8, 7), true);
    auto* editor = present(CColorThemeController::createColorThemeController(nullptr));
    editor->startUpload();
    platform::AlertController* ask = platform::AlertController::topAlert();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->alertTitle(), text("pleaseEnterEmail"));
    ask->textFields().first()->setText("not an address");
    ask->pressAction(ask->indexOfAction(text("sure")));
    // An invalid address brings a second alert with a different title. The wait is for that title,
    // since the first alert may still be closing when the button press returns.
    ASSERT_TRUE(testsupport::waitFor([&] {
        auto* a = platform::AlertController::topAlert();
        return a && a->alertTitle() == text("pleaseEnterEmailAgain");
    }));
    EXPECT_TRUE(server.requests().isEmpty());
    // The alert is fetched again because the second question is a new alert; the old pointer must
    // not be used after its button was pressed.
    ask = platform::AlertController::topAlert();
    ask->textFields().first()->setText("me@example.org");
    ask->pressAction(ask->indexOfAction(text("sure")));
    ASSERT_TRUE(testsupport::waitFor([&] { return server.requests().size() == 1; }));
    // The valid address is kept in the settings as well as sent, so a later upload finds it there.
    EXPECT_EQ(CGlobals::getGlobals()->getUserEmail(), "me@example.org");
    EXPECT_EQ(server.requests()[0].query.queryItemValue("name", QUrl::FullyDecoded), "me@example.org");
}

// ---- settings page and editor ------------------------------------------------------

TEST_F(ThemePages, SettingsPageColoursSwitchesAndFonts)
{
    CSkinManager* skin = CSkinManager::getSkinManager();
    // The picture is turned on before the page is made, so the switch has to start checked. The
    // tap on the background colour below can then be seen to turn it off.
    skin->setBackGroundUseImage(true, true);
    auto* page = present(CThemeController::createThemeController());
    EXPECT_TRUE(page->m_IsBackGroundColorOrImage()->isChecked());
    const QColor oldBack = skin->backColor();

    // A background colour turns the picture off, here and in the file.
    page->m_TableView()->tapRow(page->indexPathOfKey("backColor"));
    EXPECT_EQ(chooserStart, oldBack);
    EXPECT_EQ(skin->backColor(), chosenColor);
    EXPECT_FALSE(skin->getBackGroundUseImage());
    EXPECT_FALSE(page->m_IsBackGroundColorOrImage()->isChecked());
    EXPECT_EQ(plistValue("skin.plist", "d['backGroundUseImage'],[round(x*255) for x in d['backGroundColor']]"),
              "(False, [12, 34, 56])");

    chosenColor = QColor(200, 100, 0);
    page->m_TableView()->tapRow(page->indexPathOfKey("zhiEdgeColor"));
    EXPECT_EQ(skin->themeTextEdgeColor(), chosenColor);

    // The small wheel left of the swatch: a drag ending on its right rim
    // makes the text colour full red; the other colours stay.
    platform::ColorWheel* wheel = page->m_WordColorPicker();
    ASSERT_TRUE(wheel && wheel->isVisible());
    // The wheel's geometry is compared with the row's rectangle directly. The wheel must lie
    // inside the row and end before the swatch, which takes up the right end of the row.
    const QRect row = page->m_TableView()->rectForRowAtIndexPath(page->indexPathOfKey("zhiColor"));
    const QRect placed = wheel->geometry();
    EXPECT_TRUE(row.contains(placed)) << "the wheel sits inside its row";
    EXPECT_LT(placed.right(), row.right() - CThemePageSupport::swatchWidth(row.height())) << "left of the swatch";
    {
        // The finger starts at the centre and goes 10 pixels past the rim. Beyond the rim the
        // choice stays at full saturation, and straight to the right is hue 0, which gives 255, 0,
        // 0. The colour is taken when the finger lifts, so the skin is checked once before lift()
        // and once after.
        testsupport::Finger finger(wheel, wheel->wheelCenter().toPoint());
        finger.moveBy(wheel->wheelRadius() + 10, 0);
        EXPECT_NE(skin->themeTextColor().rgb(), qRgb(255, 0, 0)) << "nothing is applied while the finger moves";
        finger.lift();
    }
    EXPECT_EQ(skin->themeTextColor(), QColor(255, 0, 0).toRgb());
    EXPECT_EQ(skin->themeTextEdgeColor(), chosenColor);
    EXPECT_EQ(plistValue("skin.plist", "[round(x*255) for x in d['textColor']]"), "[255, 0, 0]");
    // The edge wheel's marker follows a colour chosen elsewhere.
    EXPECT_NEAR(page->m_EdgeColorPicker()->hue(), chosenColor.hsvHueF(), 0.01);

    CGlobals* g = CGlobals::getGlobals();
    // The style is changed behind the page's back, so the switch learns of it only when
    // viewWillAppear() reads the settings again. The click then turns it from 1 to 0, in the file
    // too.
    g->setTheStatusBarStyle(1, true);
    page->viewWillAppear(false);
    EXPECT_TRUE(page->m_StatusBarStyle()->isChecked());
    page->m_StatusBarStyle()->click();
    EXPECT_EQ(plistValue("global.plist", "d['statusBarStyle']"), "0");
    page->m_IsNeedShadow()->click();
    EXPECT_TRUE(g->getIsNeedShadow());

    // The font page is offered up to 22 points on a phone.
    EXPECT_EQ(page->getEndFontSize(), 22);
    // Calls the page as the font page does when a font is picked, without opening that page.
    page->changeTextFont(CSkinManager::systemFontName(), 19);
    EXPECT_EQ(skin->textFontSizeBase(), 19);
}

TEST_F(ThemePages, EditorPreviewFollowsTheLookAndTheCodeFontGoesToTheSettings)
{
    auto* editor = present(CColorThemeController::createColorThemeController(nullptr));
    CLineNumTextViewForTheme* preview = editor->m_LineNumTextView();
    ASSERT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->getTextView()->toPlainText(), CThemePageSupport::sampleCode());
    // The preview must take up the new colour by itself: the tap changes the skin through the
    // chooser, and preview here is still the widget fetched before it.
    chosenColor = QColor(250, 0, 0);
    editor->m_TableView()->tapRow(editor->indexPathOfKey("zhiColor"));
    EXPECT_EQ(preview->theme().interfaceTextColor, chosenColor);

    // The tapped row decides where a later changeTextFont() goes. This one sets m_TextFontType to
    // kCodeFont, which raises the size limit to 34 and sends the 21 to CGlobals and global.plist
    // rather than to the skin. Calling changeTextFont() without the tap would not test the code
    // font.
    editor->m_TableView()->tapRow(editor->indexPathOfKey("textFont", 1));
    EXPECT_EQ(editor->m_TextFontType, CThemeSettingsBase::kCodeFont);
    EXPECT_EQ(editor->getEndFontSize(), 34);
    editor->changeTextFont(CSkinManager::systemFontName(), 21);
    EXPECT_EQ(CGlobals::getGlobals()->getTextFont(), 21);
    EXPECT_EQ(plistValue("global.plist", "d['textFont']"), "21");
    EXPECT_EQ(preview->theme().txtFontSize, 21);
}

TEST_F(ThemePages, UsedListSelectsInvertsAndDeletes)
{
    // The fourth entry doesn't read as a record, so it gets no row. It must still survive in the
    // stored list, which is why the stored count is 4 while the page shows 3.
    const QStringList records = {themeRecordText(1, "A", "1,1,1"), themeRecordText(2, "B", "2,2,2"),
                                 themeRecordText(3, "C", "3,3,3"), "not a record"};
    CUsedThemeDatas::getUsedThemeDatas()->usedThemeDatas = records;
    ThemeOpenerProbe opener;
    auto* page = present(CUsedThemeController::createUsedThemeController(&opener));
    EXPECT_EQ(names(page->m_TableValues()), (QStringList{"A", "B", "C"}));

    page->setEditing(true);
    EXPECT_TRUE(page->m_TableBottomView()->isVisible());
    EXPECT_EQ(page->m_DeleteAllSelectButton()->title(), text("deleteName") + "(0)");
    // Deleting with nothing selected must leave the list alone.
    page->deleteSelected();
    EXPECT_EQ(CUsedThemeDatas::allUsedThemes().size(), 4);
    // Inverting an empty selection picks all three rows, and not the unreadable entry. selectAll()
    // with everything chosen then works as a toggle and clears it.
    page->invertSelect();
    EXPECT_EQ(page->m_SelectValues().size(), 3);
    page->selectAll();
    EXPECT_TRUE(page->m_SelectValues().isEmpty()) << "select-all with all chosen clears";
    // While editing, a tap selects the row and doesn't apply its theme. The selection holds record
    // texts, not row numbers, so inverting it leaves A and C, and deleting them takes out just
    // those two texts.
    page->m_TableView()->tapRow({0, 1});
    EXPECT_EQ(page->m_SelectValues(), QStringList{records[1]});
    page->invertSelect();
    EXPECT_EQ(page->m_SelectValues(), (QStringList{records[0], records[2]}));
    page->deleteSelected();
    EXPECT_EQ(names(page->m_TableValues()), QStringList{"B"});
    EXPECT_EQ(CUsedThemeDatas::allUsedThemes(), (QStringList{records[1], "not a record"}));

    page->setEditing(false);
    EXPECT_FALSE(page->m_TableBottomView()->isVisible());
    // With editing off the same tap applies the theme. B has the background 2,2,2, which shows
    // that the right record was used after the rows had moved up.
    page->m_TableView()->tapRow({0, 0});
    EXPECT_EQ(CSkinManager::getSkinManager()->backColor(), QColor(2, 2, 2));
    EXPECT_EQ(opener.refreshed, 1);
    EXPECT_EQ(CUsedThemeDatas::allUsedThemes().first(), records[1]) << "the used list stays as it was";
}

// A used list without rows says so in the interface's language, over the
// list's place, and only while it has none.
TEST_F(ThemePages, AnEmptyUsedListSaysSo)
{
    const struct {
        int language;
        QString says;
    } cases[] = {
        {2, QStringLiteral("No used themes yet. A theme you apply from the shared themes is kept here.")},
        {1, QString::fromUtf8("还没有用过的主题。从共享主题中应用的主题会保存在这里。")},
    };
    ThemeOpenerProbe opener;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        CLanguageManager::setGlobalLanguageType(c.language);
        auto* page = present(CUsedThemeController::createUsedThemeController(&opener));
        ASSERT_TRUE(testsupport::waitFor([&] { return page->m_EmptyLabel()->isVisible(); }));
        EXPECT_EQ(page->m_EmptyLabel()->text(), c.says);
        EXPECT_TRUE(page->m_TableView()->geometry().contains(page->m_EmptyLabel()->geometry()));
        // Closes the window so the next round builds its page afresh in the other language.
        m_Window.reset();
    }
    CLanguageManager::setGlobalLanguageType(2);
    CUsedThemeDatas::getUsedThemeDatas()->usedThemeDatas = {themeRecordText(1, "A", "1,1,1")};
    auto* page = present(CUsedThemeController::createUsedThemeController(&opener));
    EXPECT_FALSE(page->m_EmptyLabel()->isVisible());
    // Starts from a list with one theme, where the label is hidden, and empties it through the
    // page itself. The label must appear at once, without the page being opened again.
    page->setEditing(true);
    page->selectAll();
    page->deleteSelected();
    EXPECT_TRUE(page->m_EmptyLabel()->isVisible()) << "the last row deleted";
}

// Edit is offered only while the list has rows that read; a click on it
// while it is off leaves the page as it was.
TEST_F(ThemePages, EditIsOfferedOnlyForRowsToEdit)
{
    // The middle case matters most: the stored list isn't empty, yet none of it reads, so there is
    // no row and Edit must stay off. Checking the stored count would get this wrong.
    const struct {
        const char* name;
        QStringList stored;
        bool offered;
    } cases[] = {
        {"empty", {}, false},
        {"nothing that reads", {QStringLiteral("not a record")}, false},
        {"one theme", {themeRecordText(1, "A", "1,1,1")}, true},
    };
    ThemeOpenerProbe opener;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUsedThemeDatas::getUsedThemeDatas()->usedThemeDatas = c.stored;
        auto* page = present(CUsedThemeController::createUsedThemeController(&opener));
        QWidget* edit = page->m_EditItem()->widget();
        ASSERT_TRUE(edit->isVisible());
        EXPECT_EQ(edit->isEnabled(), c.offered);
        // A real tap, not a call to the page's method, so that a disabled button can refuse it.
        testsupport::tapAt(edit);
        EXPECT_EQ(page->isEditing(), c.offered);
        EXPECT_EQ(page->m_TableBottomView()->isVisible(), c.offered);
        m_Window.reset();
    }
}

// As a user meets it: the used list opened from the shared list has nothing
// to edit until a shared theme is applied; deleting its last row ends the
// editing and takes Edit away again.
TEST_F(ThemePages, EditComesWithTheFirstUsedThemeAndGoesWithTheLast)
{
    show(platform::Device::Idiom::Pad);
    auto* shared = present(CSystemThemeController::createSystemThemeController(nullptr));
    // Opens the used list with a tap and waits until it is on screen. The cast gives null until
    // the presented page is of that type. ASSERT can't be used in a lambda that returns a value,
    // so it reports with EXPECT and the callers assert on the pointer.
    const auto openUsed = [&]() -> CUsedThemeController* {
        testsupport::tapAt(shared->m_OperationBarButtonItem()->widget());
        CUsedThemeController* used = nullptr;
        EXPECT_TRUE(testsupport::waitFor([&] {
            used = dynamic_cast<CUsedThemeController*>(shared->presentedViewController());
            return used && used->isOnScreen();
        }));
        return used;
    };
    CUsedThemeController* used = openUsed();
    ASSERT_TRUE(used);
    EXPECT_FALSE(used->m_EditItem()->widget()->isEnabled());
    testsupport::tapAt(used->m_NavigationItem()->leftBarButtonItem()->widget());
    ASSERT_TRUE(testsupport::waitFor([&] { return !shared->presentedViewController() && shared->isOnScreen(); }));

    platform::TableView* table = shared->m_TableView();
    const platform::IndexPath deepSea{0, int(names(shared->m_TableValues()).indexOf("Deep Sea"))};
    // The tap goes to a point in the viewport, so the row has to be in sight first. The rectangle
    // is read after the events have run, when the scroll has taken effect; the check below keeps
    // the tap from landing outside the list.
    table->scrollToRowAtIndexPath(deepSea);
    QApplication::processEvents();
    const QRect row = table->rectForRowAtIndexPath(deepSea);
    ASSERT_TRUE(table->viewport()->rect().contains(row.center()));
    testsupport::tapAt(table->viewport(), row.center());
    ASSERT_EQ(CUsedThemeDatas::allUsedThemes().size(), 1);

    used = openUsed();
    ASSERT_TRUE(used);
    EXPECT_TRUE(used->m_EditItem()->widget()->isEnabled());
    testsupport::tapAt(used->m_EditItem()->widget());
    ASSERT_TRUE(used->isEditing());
    // With a single row, select-all followed by delete empties the list. That has to end the
    // editing by itself, hide the bottom bar, disable the button and give it back its "edit"
    // title.
    testsupport::tapAt(used->m_SelectAllButton());
    testsupport::tapAt(used->m_DeleteAllSelectButton());
    EXPECT_TRUE(CUsedThemeDatas::allUsedThemes().isEmpty());
    EXPECT_FALSE(used->isEditing());
    EXPECT_FALSE(used->m_TableBottomView()->isVisible());
    EXPECT_FALSE(used->m_EditItem()->widget()->isEnabled());
    auto* edit = qobject_cast<platform::Button*>(used->m_EditItem()->widget());
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->title(), text("edit"));
    EXPECT_TRUE(used->m_EmptyLabel()->isVisible());
}

// A long list gets the floating buttons: down while the end is out of sight,
// up once the list left its top; each jumps to its end of the list.
TEST_F(ThemePages, LongListsJumpToTheirEnds)
{
    // Fifteen records serve both lists: the server sends them for the shared one, which adds its
    // five built-in rows and has 20, and the used list stores them and has 15.
    QStringList records;
    for (int i = 1; i <= 15; ++i)
        records << themeRecordText(100 + i, QStringLiteral("T%1").arg(i), "1,1,1");
    testsupport::ThemeTestServer server([&](const testsupport::ThemeTestServer::Request&) -> std::optional<QByteArray> {
        return records.join(";;;").toUtf8();
    });
    CGlobals::getGlobals()->setThemeServerUrl(server.baseUrl(), true);
    CUsedThemeDatas::getUsedThemeDatas()->usedThemeDatas = records;
    ThemeOpenerProbe opener;
    // Waits until both buttons are in the wanted state at the same time, since a jump may take a
    // moment to scroll and to update them.
    auto shown = [](CTableJumpButtons* jump, bool up, bool down) {
        return testsupport::waitFor(
            [&] { return jump->up()->isVisible() == up && jump->down()->isVisible() == down; });
    };
    // Runs the same round on either list. A list that already stands more than 50 down shows both
    // buttons, as the shared one may after its pull, and is first sent to the top. From there:
    // down to the last row, where just the up button remains, and back up again.
    auto jumpsBothWays = [&](CTableJumpButtons* jump, platform::TableView* table) {
        const int last = table->numberOfRowsInSection(0) - 1;
        EXPECT_EQ(jump->down()->parentWidget(), table->parentWidget());
        EXPECT_TRUE(shown(jump, table->contentOffset().y() > 50, true));
        if (jump->up()->isVisible()) {
            jump->up()->click();
            EXPECT_TRUE(shown(jump, false, true));
            EXPECT_LE(table->contentOffset().y(), 0) << "at the top";
        }
        // They lie beside the rows, in the strip the long list leaves free.
        const QRect rows(table->viewport()->mapTo(table->parentWidget(), QPoint()), table->viewport()->size());
        EXPECT_FALSE(jump->down()->geometry().intersects(rows));
        EXPECT_TRUE(table->geometry().contains(jump->down()->geometry()));
        jump->down()->click();
        EXPECT_TRUE(shown(jump, true, false));
        EXPECT_FALSE(jump->up()->geometry().intersects(rows));
        // The lower edge of the visible part has to reach the bottom of the last row; a jump that
        // stops short would leave it cut off.
        EXPECT_GE(table->contentOffset().y() + table->visibleHeight(), table->rectForRowAtIndexPath({0, last}).bottom());
        jump->up()->click();
        EXPECT_TRUE(shown(jump, false, true));
        EXPECT_LE(table->contentOffset().y(), 0) << "at the top";
    };

    auto* shared = present(CSystemThemeController::createSystemThemeController(&opener));
    pull(shared);
    ASSERT_EQ(shared->m_TableValues().size(), 20);
    EXPECT_GE(shared->m_TableView()->contentOffset().y(), 0) << "the new rows keep the list in its bounds";
    jumpsBothWays(shared->jumpButtons(), shared->m_TableView());

    auto* used = present(CUsedThemeController::createUsedThemeController(&opener));
    ASSERT_EQ(used->m_TableValues().size(), 15);
    jumpsBothWays(used->jumpButtons(), used->m_TableView());
}

// The built-in default theme's stored name is Chinese; each interface shows
// it in its own language, drawn as a theme of that name would be.
TEST_F(ThemePages, TheDefaultThemeRowIsNamedInTheInterfacesLanguage)
{
    std::shared_ptr<COneColorData> stored;
    // Finds the default theme by its stored name. A record that doesn't read gives a null pointer,
    // hence the test of d before its name is used.
    for (const QString& text : COneColorData::builtInThemeRecords()) {
        std::unique_ptr<COneColorData> d = COneColorData::generalOneColorData(text);
        if (d && d->name == QString::fromUtf8("默认主题(default)"))
            stored = std::shared_ptr<COneColorData>(std::move(d));
    }
    ASSERT_TRUE(stored);
    // Paints a preview cell into an image, so two records can be compared by what they look like.
    // The white fill is needed: a new QImage has undefined pixels, and two equal cells could
    // differ where nothing was painted.
    auto row = [](const std::shared_ptr<COneColorData>& record) {
        platform::TableViewCell cell;
        CThemePageSupport::fillPreviewCell(cell, record, nullptr);
        QImage image(360, CThemePageSupport::kPreviewRowHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        cell.paint(p, image.rect(), false);
        return image;
    };
    // In each language the stored record must paint the same picture as a copy that simply has the
    // expected name. The name is changed on the copy, so the second round still starts from the
    // stored Chinese one.
    for (const auto& [language, shown] : {std::pair(2, "Default"), std::pair(1, "默认主题")}) {
        SCOPED_TRACE(language);
        CLanguageManager::setGlobalLanguageType(language);
        auto named = std::make_shared<COneColorData>(*stored);
        named->name = QString::fromUtf8(shown);
        EXPECT_EQ(row(stored), row(named));
    }
}

// A phone's card shows a time of the servers' form whole: its last
// character still changes the picture.
TEST_F(ThemePages, APhonesCardShowsTheWholeTime)
{
    // Paints a card with a given time at a given width. The record is copied, so the two pictures
    // compared below differ in the time alone.
    auto row = [](const COneColorData& stored, const QString& time, int width) {
        auto record = std::make_shared<COneColorData>(stored);
        record->time = time;
        platform::TableViewCell cell;
        CThemePageSupport::fillPreviewCell(cell, record, nullptr);
        QImage image(width, CThemePageSupport::kPreviewRowHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        cell.paint(p, image.rect(), false);
        return image;
    };
    // Goes through all built-in themes, since each brings its own look to the card, and through
    // three widths.
    for (const QString& text : COneColorData::builtInThemeRecords()) {
        const std::unique_ptr<COneColorData> stored = COneColorData::generalOneColorData(text);
        ASSERT_TRUE(stored);
        for (int width : {320, 375, 768}) {
            // The second time lacks the final 0. If the card cut the text before its end, both
            // pictures would be the same and the comparison false.
            const bool whole = row(*stored, QStringLiteral("2014-12-17 14:34:10"), width)
                               != row(*stored, QStringLiteral("2014-12-17 14:34:1"), width);
            EXPECT_TRUE(whole) << stored->name.toStdString() << " at " << width << " px: the time is cut";
        }
    }
}

// The pages in both languages on both devices, for the eye.
TEST_F(ThemePages, ScreensInBothLanguages)
{
    // Two devices and two languages make four rounds of three pictures. The suffix keeps them
    // apart, as in "themes-zh-pad". Each page is presented by the one before it, as a user would
    // reach it.
    for (auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        for (int language : {2, 1}) {
            CLanguageManager::setGlobalLanguageType(language);
            CFunction::clearFullPathName();
            const QString suffix = QString(language == 1 ? "-zh" : "-en")
                                   + (idiom == platform::Device::Idiom::Pad ? "-pad" : "-phone");
            show(idiom);
            auto* settings = present(CThemeController::createThemeController());
            EXPECT_EQ(settings->m_TableView()->cellForRowAtIndexPath({0, 0}).text, text("systheme"));
            m_Window->shot("themes" + suffix);
            auto* editor = CColorThemeController::createColorThemeController(settings);
            settings->presentViewController(editor, false);
            ASSERT_TRUE(testsupport::waitFor([&] { return editor->isOnScreen(); }));
            editor->m_TableView()->scrollToRowAtIndexPath(editor->indexPathOfKey(QString()));
            QApplication::processEvents();
            EXPECT_TRUE(editor->m_LineNumTextView()->isVisible());
            m_Window->shot("theme-editor" + suffix);
            auto* shared = CSystemThemeController::createSystemThemeController(settings);
            editor->presentViewController(shared, false);
            ASSERT_TRUE(testsupport::waitFor([&] { return shared->isOnScreen(); }));
            m_Window->shot("shared-themes" + suffix);
            m_Window.reset();
        }
    }
}

// ---- sample login screen -----------------------------------------------------------

TEST_F(ThemePages, SampleLoginFillsFromTheAccountBox)
{
    auto* login = present(new QQViewController);
    ASSERT_EQ(login->_currentAccounts.size(), 10);
    EXPECT_NE(login->_currentAccounts[0], login->_currentAccounts[1]);
    // The second and the tenth account are equal, so the sample data repeats; an account can't be
    // told from the others by its content alone.
    EXPECT_EQ(login->_currentAccounts[1], login->_currentAccounts[9]);
    // Ten avatars, three to a row, need three full rows and one more: 3 * 80 + 80 = 320.
    EXPECT_EQ(login->account_box()->height(), 3 * 80 + 80);
    QList<platform::Button*> avatars;
    for (auto* b : login->account_box()->findChildren<platform::Button*>())
        avatars << b;
    ASSERT_EQ(avatars.size(), 10);
    platform::Button* fourth = nullptr;
    for (auto* b : avatars)
        if (b->property("tag").toInt() == 10003)
            fourth = b;
    ASSERT_TRUE(fourth);
    // Index 3 is the first avatar of the second row, so its top is one row of 80 further down: 80
    // + 15.5 = 95.5, with the left edge at 35.25 + 16 = 51.25. toRect() rounds these to whole
    // pixels.
    EXPECT_EQ(fourth->geometry(), QRectF(35.25 + 16, 80 + 15.5, 49, 49).toRect());

    // Opening the box marks the button as selected and fades the number field to half. Picking an
    // avatar fills both fields and closes the box again, so the checks after the click are the
    // reverse of these.
    login->dropDown(login->dropButton());
    EXPECT_TRUE(login->dropButton()->isSelected());
    EXPECT_TRUE(login->account_box()->isVisible());
    EXPECT_EQ(platform::viewAlpha(login->userNumber()), 0.5);
    fourth->click();
    EXPECT_EQ(login->userNumber()->text(), login->_currentAccounts[3].value("userNumber").toString());
    EXPECT_EQ(login->userPassword()->text(), login->_currentAccounts[3].value("passWord").toString());
    EXPECT_FALSE(login->dropButton()->isSelected());
    EXPECT_FALSE(login->account_box()->isVisible());
    m_Window->shot("sample-login");

    // Logging in with this number adds an account at the end of the list, and the box must gain an
    // avatar for it: 10 become 11 in both places.
    login->userNumber()->setText("300003");
    login->loginButton()->click();
    ASSERT_EQ(login->_currentAccounts.size(), 11);
    EXPECT_EQ(login->_currentAccounts.last().value("userHead").toString(), "3.jpeg");
    EXPECT_EQ(login->account_box()->findChildren<platform::Button*>().size(), 11);
}

} // namespace
