/*
 * Drives the CHM reader through a real window and web engine, on help files that chmfixture builds
 * in a temporary directory. The fixture class owns the window and the directory; openReader puts a
 * reader on screen, after which tests tap its controls or call its methods and wait for the
 * result, because pages and contents arrive asynchronously. Pages are judged by scripts run inside
 * them, and screens opened over the reader are found by walking the stack of presented
 * controllers. Readers share process-wide state, namely stored preferences, the screen registry,
 * the language and the profile's scheme handler, so it is reset or put back around each test. A
 * window has to go before its document is closed.
 */
#include "tests/readers/ChmFixture.h"
#include "tests/readers/WebEval.h"

#include "appearance/CustomSegmentedControl.h"
#include "console/screens/CUseTextPopView.h"
#include "files/screens/COpenFile.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CScreenRegistry.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Keyboard.h"
#include "platform/core/NotificationCenter.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/SearchBar.h"
#include "platform/widgets/TableView.h"
#include "platform/core/UserDefaults.h"
#include "readers/screens/CHMBrowserController.h"
#include "readers/engine/CHMDocument.h"
#include "readers/screens/CHMSectionIndexView.h"
#include "readers/screens/DocumentSettingController.h"
#include "readers/screens/IMTWebView.h"
#include "readers/screens/IndexController.h"
#include "readers/screens/MyURLSchemeHandler.h"
#include "readers/screens/TableOfContentController.h"
#include "readers/screens/TextEncodingController.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QWebEngineView>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>

#include <gtest/gtest.h>

namespace {

using testsupport::waitFor;


// Clicks an element of the page with the mouse, as a user does (a click by
// script leaves no user activation, and back then skips its page).
void chmClick(IMTWebView* view, const char* id)
{
    // The script gives the element's centre in CSS pixels, while the mouse needs widget pixels,
    // hence the zoom factor below: at zoom 1.2 a centre of (50, 20) is clicked at (60, 24).
    const QVariantList box = testsupport::evalJs(view, QStringLiteral("(function(){const r = document.getElementById('%1')"
                                                          ".getBoundingClientRect(); return [r.x + r.width / 2,"
                                                          " r.y + r.height / 2];})()")
                                               .arg(QString::fromLatin1(id)))
                                 .toList();
    // A result without two numbers ends the helper here. ASSERT leaves just this function, so the
    // calling test runs on and fails at its next wait for a page.
    ASSERT_EQ(box.size(), 2);
    const QPoint at(int(box[0].toDouble() * view->zoomFactor()), int(box[1].toDouble() * view->zoomFactor()));
    // The web view hands its input to an inner widget, its focus proxy; a click sent to the outer
    // view would not reach the page.
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
}

// Serves the reader's pages only when released, as a loaded machine does
// late: the reader's own handler is back when this goes.
class HeldPages : public MyURLSchemeHandler {
public:
    // Takes the place of the profile's handler for the lifetime of the object, so it has to exist
    // before the first request that is to be held.
    HeldPages() : m_Profile(MyURLSchemeHandler::chmProfile())
    {
        // The profile's own handler, which it hands out as const only.
        m_Served = const_cast<QWebEngineUrlSchemeHandler*>(m_Profile->urlSchemeHandler(MyURLSchemeHandler::kScheme));
        // Qt keeps the handler already installed for a scheme and ignores a second one, so the old
        // one is removed first, here and in the destructor.
        m_Profile->removeUrlScheme(MyURLSchemeHandler::kScheme);
        m_Profile->installUrlSchemeHandler(MyURLSchemeHandler::kScheme, this);
    }
    // Jobs still waiting are failed so that the engine does not wait for an answer from an object
    // that is gone. Only then does the earlier handler return.
    ~HeldPages() override
    {
        // The exchange empties the member before the loop, so a request arriving meanwhile cannot
        // change the list being walked.
        for (const QPointer<QWebEngineUrlRequestJob>& job : std::exchange(m_Held, {}))
            if (job)
                job->fail(QWebEngineUrlRequestJob::RequestAborted);
        m_Profile->removeUrlScheme(MyURLSchemeHandler::kScheme);
        m_Profile->installUrlSchemeHandler(MyURLSchemeHandler::kScheme, m_Served);
    }
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        // Returning without a reply is allowed: the engine keeps the request open until the job is
        // answered, so the page stays in its loading state.
        if (m_Holding)
            m_Held.append(job);
        else
            MyURLSchemeHandler::requestStarted(job);
    }
    // Counts the requests taken in, including those whose job has been destroyed since; zero again
    // after release().
    qsizetype held() const { return m_Held.size(); }
    void release()
    {
        // Cleared before the held jobs are served, so requests that follow from them, such as a
        // page's style sheet, are answered directly and not stored in a list nobody releases
        // again.
        m_Holding = false;
        for (const QPointer<QWebEngineUrlRequestJob>& job : std::exchange(m_Held, {}))
            if (job)
                MyURLSchemeHandler::requestStarted(job);
    }

private:
    QWebEngineProfile* m_Profile;
    // Not owned; kept only so that the destructor can install it again.
    QWebEngineUrlSchemeHandler* m_Served = nullptr;
    bool m_Holding = true;
    // The engine owns the jobs and may delete one when its load is dropped. The QPointer then
    // turns null, which both loops check.
    QList<QPointer<QWebEngineUrlRequestJob>> m_Held;
};

// The page on top of the window's stack.
platform::ViewController* topScreen(platform::ViewController* root)
{
    // Follows the chain of presented controllers to its end; with nothing presented the result is
    // the root itself.
    platform::ViewController* top = root;
    while (top->presentedViewController())
        top = top->presentedViewController();
    return top;
}

// The test window keeps the screens, so reader is a plain pointer that dangles once window is
// reset, until openReader or the test sets it again.
class ChmReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // directory.
        ASSERT_TRUE(dir.isValid());
        // Clears what earlier tests stored for their files; several tests use the same file name
        // and expect to begin at the home page with default settings.
        platform::UserDefaults::standard().remove(QString::fromLatin1(CHMDocument::kFilePreferences));
    }
    void TearDown() override
    {
        // The order matters: the window goes first, then the events it left behind are delivered,
        // and the document is closed only when no screen is left to use it.
        window.reset();
        testsupport::drainPosted();
        // Objects given to deleteLater() are not destroyed by ordinary event processing outside
        // their event loop, so their deletion is asked for by type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CHMDocument::CloseDocument();
        // Some tests register callbacks that capture their local variables by reference. Those
        // variables are gone by now, so the callbacks must not outlive the test.
        CScreenRegistry::clearForTesting();
        // ChmReaderShots also runs with language 1; other tests expect 2.
        CGlobals::getGlobals()->setLanguageType(2, false);
    }

    // Opens the reader on a file over a plain root screen and waits for its
    // first page and its contents.
    void openReader(const QString& path, platform::Device::Idiom idiom = platform::Device::Idiom::Pad,
                    bool waitForPage = true)
    {
        // Assignment would build the new window before destroying an old one, so tests that open a
        // reader twice reset window themselves first.
        window = std::make_unique<testsupport::ScreenWindow>(idiom);
        reader = window->present(CHMBrowserController::createHMBrowserController(path));
        ASSERT_TRUE(reader->webView());
        if (waitForPage) {
            // Waits for both because they finish independently: the page can be shown while the
            // contents, on which the page up and down buttons depend, are still being read. A
            // failure here ends openReader but not the test, which is why callers check the path
            // next.
            ASSERT_TRUE(waitFor([this] { return reader->document()->isTocIdxReady() && !m_Loading(); }));
        }
    }
    // Also true while the view still holds the blank page it starts with, so a reader whose first
    // request is unanswered counts as loading.
    bool m_Loading() { return !testsupport::showsLoadedPage(reader->webView()); }
    // The page's address past its host, without the leading "/".
    QString shownPath() { return reader->webView()->url().toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1); }
    // Compares the decoded address, so "html/a%20b.htm" matches "html/a b.htm", and a part such as
    // "#part" belongs to the path. Waiting for the load as well keeps later scripts from running
    // in a half-loaded page. The result lets a caller stop with ASSERT or go on with EXPECT.
    bool waitForPath(const QString& path)
    {
        const bool shown =
            waitFor([&] { return QUrl::fromPercentEncoding(shownPath().toUtf8()) == path && !m_Loading(); });
        EXPECT_TRUE(shown) << "shown: " << shownPath().toStdString();
        return shown;
    }
    // Results are compared as text, so scripts wrap numbers and booleans in String(): a width of
    // 40 comes back as "40".
    QString pageText(const char* script) { return testsupport::evalJs(reader->webView(), QString::fromLatin1(script)).toString(); }

    // Declared before window, so it is destroyed after it and the files stay in place as long as a
    // screen may read them.
    QTemporaryDir dir;
    std::unique_ptr<testsupport::ScreenWindow> window;
    CHMBrowserController* reader = nullptr;
};

// A page of the file with its style sheet and picture, links inside the
// file, history, the contents' order and the reading position.
TEST_F(ChmReaderTest, PagesLinksHistoryAndContentsOrder)
{
    const QString path = chmfixture::build(dir.path(), QStringLiteral("sample.chm"), chmfixture::sample());
    openReader(path);
    ASSERT_TRUE(waitForPath(QStringLiteral("html/index.htm")));
    EXPECT_EQ(pageText("getComputedStyle(document.getElementById('head')).color"), QStringLiteral("rgb(255, 0, 0)"));
    // A picture loads separately from its page and has a natural width of 0 until it is decoded,
    // hence the wait.
    EXPECT_TRUE(waitFor([&] { return pageText("String(document.getElementById('pic').naturalWidth)") == "40"; }));
    // The home page is the first in both senses: there is no history behind it and no entry before
    // it in the contents.
    EXPECT_FALSE(reader->backButton()->isEnabled());
    EXPECT_FALSE(reader->pageupButton()->isEnabled());
    EXPECT_TRUE(reader->pagedownButton()->isEnabled());
    ASSERT_TRUE(reader->rightBarControl());
    EXPECT_TRUE(reader->rightBarControl()->isVisible());
    EXPECT_EQ(reader->rightBarControl()->size(), QSize(80, 30));
    EXPECT_TRUE(reader->rightBarControl()->buttons().at(0)->isEnabled());
    EXPECT_TRUE(reader->rightBarControl()->buttons().at(1)->isEnabled());

    // An internal link, then back and forward.
    chmClick(reader->webView(), "next");
    ASSERT_TRUE(waitForPath(QStringLiteral("html/two.htm")));
    EXPECT_TRUE(waitFor([&] { return reader->backButton()->isEnabled(); }));
    // goBack and goPrev move through the history, goPrev being the step forward: from index.htm it
    // returns to two.htm, the page just left. goPrevPage and goNextPage further down follow the
    // contents instead.
    reader->goBack();
    ASSERT_TRUE(waitForPath(QStringLiteral("html/index.htm")));
    EXPECT_TRUE(waitFor([&] { return reader->forwardButton()->isEnabled(); }));
    reader->goPrev();
    ASSERT_TRUE(waitForPath(QStringLiteral("html/two.htm")));

    // Previous and next follow the contents, past the heading; a page with a
    // part is found by its page.
    reader->goPrevPage();
    // The contents run index.htm, a b.htm, two.htm, three.htm. One step back from two.htm
    // therefore gives the page with a blank in its name, which appears as %20 in the address.
    ASSERT_TRUE(waitForPath(QStringLiteral("html/a b.htm")));
    EXPECT_EQ(pageText("document.body.innerText").trimmed(), QStringLiteral("space page"));
    reader->goPrevPage();
    ASSERT_TRUE(waitForPath(QStringLiteral("html/index.htm")));
    EXPECT_FALSE(reader->pageupButton()->isEnabled());
    reader->loadPath(QStringLiteral("html/two.htm#part"));
    ASSERT_TRUE(waitForPath(QStringLiteral("html/two.htm#part")));
    ASSERT_TRUE(reader->currentItem());
    EXPECT_EQ(reader->currentItem()->name(), QStringLiteral("Two"));
    EXPECT_TRUE(reader->pageupButton()->isEnabled());
    reader->goNextPage();
    ASSERT_TRUE(waitForPath(QStringLiteral("html/three.htm")));
    // three.htm is the last page of the contents, so there is nothing to go on to.
    EXPECT_FALSE(reader->pagedownButton()->isEnabled());

    // Zoom: kept for the file and applied to the page.
    reader->touchUpInsideSegmentIndex(1, 1);
    reader->touchUpInsideSegmentIndex(1, 1);
    reader->touchUpInsideSegmentIndex(0, 1);
    // Two taps on segment 1 and one on segment 0 end at 1.2. The document's value is compared as a
    // float and the view's with a tolerance, since 1.2f and 1.2 differ by about 5e-8.
    EXPECT_FLOAT_EQ(reader->document()->zoomFactor(), 1.2f);
    EXPECT_NEAR(reader->webView()->zoomFactor(), 1.2, 1e-6);

    // A missing page fails without a crash and moves nothing.
    reader->loadPath(QStringLiteral("html/missing.htm"));
    // Connecting after loadPath loses nothing as long as no events run in between, because the
    // engine reports a load from the event loop. The counter stays connected until the reader is
    // destroyed, so the later check of 1 covers the load of the home page too.
    int failures = 0;
    QObject::connect(reader, &CHMBrowserController::pageFinished, reader, [&](bool ok) { failures += !ok; });
    EXPECT_TRUE(waitFor([&] { return failures > 0; }));
    // Address and text are both checked: the failed load must neither change the address nor put
    // an error page in place of three.htm.
    EXPECT_EQ(shownPath(), QStringLiteral("html/three.htm"));
    EXPECT_EQ(pageText("document.body.innerText").trimmed(), QStringLiteral("three"));

    // Home, and the reading position after the reader and the document are
    // gone.
    // The bar moves from the request on, before the engine starts the load.
    auto* bar = reader->view()->findChild<QProgressBar*>(QStringLiteral("loadIndicatorView"));
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->isVisible());
    reader->goHome();
    EXPECT_TRUE(bar->isVisible());
    ASSERT_TRUE(waitForPath(QStringLiteral("html/index.htm")));
    EXPECT_TRUE(waitFor([&] { return !bar->isVisible(); }));
    // The missing page was one failed load, with no page of its own after it.
    EXPECT_EQ(failures, 1);
    reader->loadPath(QStringLiteral("html/two.htm#part"));
    ASSERT_TRUE(waitForPath(QStringLiteral("html/two.htm#part")));
    // Both the reader and the open document have to go, so that the position can come back only
    // from what was stored and not from an object still in memory.
    window.reset();
    CHMDocument::CloseDocument();
    openReader(path);
    EXPECT_TRUE(waitForPath(QStringLiteral("html/two.htm#part")));
}

// Pages of the file cannot reach local files: not by request, picture,
// frame nor link; requests inside the file work.
TEST_F(ChmReaderTest, PagesStayInsideTheFile)
{
    const QString secret = dir.path() + QStringLiteral("/secret.txt");
    ASSERT_TRUE(testsupport::writeFile(secret, "secret words"));
    const QByteArray fileUrl = QUrl::fromLocalFile(secret).toEncoded();
    chmfixture::Project p = chmfixture::sample();
    // The probe page records its own results. Each request writes its key on success and on
    // failure alike, so the wait below ends either way and a refusal shows as "blocked" instead of
    // a timeout.
    p.files.append({QStringLiteral("html/probe.htm"),
                    "<html><body><img id='i' src='" + fileUrl + "'><iframe id='f' src='" + fileUrl
                        + "'></iframe><a id='out' href='" + fileUrl + "'>out</a><script>"
                          "window.results = {};"
                          "fetch('" + fileUrl + "').then(r => r.text()).then(t => results.file = t,"
                          "  e => results.file = 'blocked');"
                          "const x = new XMLHttpRequest(); x.open('GET', 'two.htm');"
                          "x.onload = () => results.inside = x.responseText;"
                          "x.onerror = () => results.inside = 'blocked'; x.send();"
                          "</script></body></html>"});
    p.home = QStringLiteral("html/probe.htm");
    openReader(chmfixture::build(dir.path(), QStringLiteral("probe.chm"), p));
    ASSERT_TRUE(waitForPath(QStringLiteral("html/probe.htm")));
    // The two requests may finish in either order, so the keys are sorted before they are
    // compared.
    ASSERT_TRUE(waitFor([&] { return pageText("JSON.stringify(Object.keys(results).sort())") == R"(["file","inside"])"; }));
    EXPECT_EQ(pageText("results.file"), QStringLiteral("blocked"));
    EXPECT_TRUE(pageText("results.inside").contains(QStringLiteral("page two")));
    EXPECT_EQ(pageText("String(document.getElementById('i').naturalWidth)"), QStringLiteral("0"));
    // Reading a frame of another origin gives no document and the script throws, which becomes
    // 'x'. Any text but the file's own passes.
    EXPECT_NE(pageText("(function(){try{return document.getElementById('f').contentDocument.body.innerText}catch(e){return 'x'}})()"),
              QStringLiteral("secret words"));
    chmClick(reader->webView(), "out");
    reader->loadPath(QStringLiteral("html/two.htm"));
    ASSERT_TRUE(waitForPath(QStringLiteral("html/two.htm")));
    // The history holds probe.htm and two.htm; the click on the outside link has added no entry
    // between them.
    EXPECT_EQ(reader->webView()->history()->count(), 2);
}

// The contents walked level by level and the index with its groups, side
// index and search; choosing an entry loads it and returns to the reader.
TEST_F(ChmReaderTest, ContentsAndIndexLists)
{
    // The contents may be ready before the reader's view is made.
    const QString path = chmfixture::build(dir.path(), QStringLiteral("sample.chm"), chmfixture::sample());
    auto* early = CHMBrowserController::createHMBrowserController(path);
    ASSERT_TRUE(waitFor([&] { return early->document()->isTocIdxReady(); }));
    // Delivers whatever was posted when the contents became ready, while there is still no view to
    // receive it. The view made afterwards has to take its state from the document.
    ASSERT_TRUE(testsupport::drainPosted());
    window = std::make_unique<testsupport::ScreenWindow>(platform::Device::Idiom::Pad);
    reader = window->present(early);
    ASSERT_TRUE(reader->rightBarControl());
    ASSERT_TRUE(waitForPath(QStringLiteral("html/index.htm")));
    // The second argument names the control: 1 is the zoom used in the first test, 2 the contents
    // and index pair, where segment 0 opens the contents and segment 1 the index.
    reader->touchUpInsideSegmentIndex(0, 2);
    auto* toc = dynamic_cast<TableOfContentController*>(topScreen(window->root));
    ASSERT_TRUE(toc);
    ASSERT_TRUE(waitFor([&] { return toc->isOnScreen(); }));
    EXPECT_EQ(toc->m_TableView()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(toc->listTitle(), testsupport::text("tableOfContent"));
    toc->m_TableView()->tapRow({0, 1}); // the heading opens its level
    auto* chapter = dynamic_cast<TableOfContentController*>(topScreen(window->root));
    // Each level is a controller of its own, presented over the one before, so the top screen has
    // to be a different object from toc.
    ASSERT_TRUE(chapter && chapter != toc);
    ASSERT_TRUE(waitFor([&] { return chapter->isOnScreen(); }));
    EXPECT_EQ(chapter->listTitle(), QStringLiteral("Chapter"));
    chapter->m_TableView()->tapRow({0, 1});
    // Choosing a page closes both levels at once; the reader is on top again, not the first list.
    ASSERT_TRUE(waitFor([&] { return topScreen(window->root) == reader; }));
    ASSERT_TRUE(waitForPath(QStringLiteral("html/two.htm")));

    reader->touchUpInsideSegmentIndex(1, 2);
    auto* index = dynamic_cast<IndexController*>(topScreen(window->root));
    ASSERT_TRUE(index);
    ASSERT_TRUE(waitFor([&] { return index->isOnScreen(); }));
    // The empty search field says what it searches.
    QLineEdit* field = index->searchBar()->textField();
    EXPECT_TRUE(field->isVisibleTo(window->window.get()));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(field->placeholderText(), testsupport::text("searchIndex"));
    platform::TableView* table = index->m_TableView();
    EXPECT_TRUE(index->isGrouped());
    // Titles and sections go together by position: "A" is title 1, so the cell {1, 1} checked
    // below is the second entry under A.
    EXPECT_EQ(index->sectionIndexView()->titles(), (QStringList{"#", "A", "B", "T"}));
    EXPECT_TRUE(index->sectionIndexView()->isVisible());
    EXPECT_EQ(table->numberOfSections(), 4);
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 1}).text, QStringLiteral("ABC"));

    struct Search {
        const char* text;
        QStringList rows;
    };
    // Matching ignores case and looks anywhere in a name: "ab" finds ABC and Tab, while "B" also
    // finds beta and the nested entry sub. Empty text gives no rows rather than the whole index.
    const Search searches[] = {{"ab", {"ABC", "Tab"}}, {"B", {"ABC", "beta", "sub", "Tab"}}, {"", {}},
                               {"zz", {}}};
    index->searchBar()->textField()->setFocus();
    // Emitted by hand, so that entering the search does not depend on the window system granting
    // the focus.
    emit index->searchBar()->textDidBeginEditing();
    EXPECT_FALSE(index->sectionIndexView()->isVisible());
    for (const Search& s : searches) {
        // The field is filled and the search is called directly, so field and list agree without
        // relying on simulated typing.
        index->searchBar()->setText(QString::fromLatin1(s.text));
        index->search(QString::fromLatin1(s.text));
        QStringList rows;
        // Search results are a flat list with one section, even when nothing matches.
        ASSERT_EQ(table->numberOfSections(), 1) << s.text;
        for (int r = 0; r < table->numberOfRowsInSection(0); ++r)
            rows << table->cellForRowAtIndexPath({0, r}).text;
        EXPECT_EQ(rows, s.rows) << s.text;
    }
    index->cancelSearch();
    EXPECT_TRUE(index->isGrouped());
    EXPECT_EQ(table->numberOfSections(), 4);
    EXPECT_TRUE(index->sectionIndexView()->isVisible());
    index->search(QStringLiteral("ab"));
    // The first match for "ab" is ABC, whose page is three.htm.
    table->tapRow({0, 0});
    ASSERT_TRUE(waitFor([&] { return topScreen(window->root) == reader; }));
    EXPECT_TRUE(waitForPath(QStringLiteral("html/three.htm")));
}

// The encoding list checks the file's choice; a new one re-reads the
// contents (the buttons off until they are ready) and is kept per file.
TEST_F(ChmReaderTest, EncodingChoice)
{
    // The first title is stored as GB18030 bytes, and the extra page carries such text without
    // declaring an encoding, so both read correctly only once that encoding is chosen.
    chmfixture::Project p = chmfixture::sample();
    QStringEncoder toGb("GB18030");
    p.toc = chmfixture::sitemap("<UL>" + chmfixture::entry(toGb.encode(QStringLiteral("首页")), "html/index.htm")
                                + chmfixture::entry("Two", "html/two.htm") + "</UL>");
    p.files.append({QStringLiteral("html/gb.htm"), "<html><body><p id='g'>" + toGb.encode(QStringLiteral("中文页")) + "</p></body></html>"});
    openReader(chmfixture::build(dir.path(), QStringLiteral("gb.chm"), p));
    // Must differ before the choice, otherwise the equal name checked later would prove nothing.
    EXPECT_NE(reader->document()->tocItems()->childAtIndex(0)->name(), QStringLiteral("首页"));

    reader->openSettings();
    auto* settings = dynamic_cast<DocumentSettingController*>(topScreen(window->root));
    ASSERT_TRUE(settings);
    ASSERT_TRUE(waitFor([&] { return settings->isOnScreen(); }));
    EXPECT_EQ(settings->m_TableView()->cellForRowAtIndexPath({0, 0}).text, testsupport::text("textEncoding"));
    settings->m_TableView()->tapRow({0, 0});
    auto* list = dynamic_cast<TextEncodingController*>(topScreen(window->root));
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] { return list->isOnScreen(); }));
    EXPECT_EQ(list->checkedRow(), (platform::IndexPath{0, 0}));
    EXPECT_EQ(list->m_TableView()->cellForRowAtIndexPath({0, 0}).accessory, platform::TableViewCell::Accessory::Checkmark);
    // The row is looked up by name, so the test does not depend on the order of the list. The
    // start value is invalid and makes the ASSERT fail if there is no such entry.
    platform::IndexPath gb{-1, -1};
    for (int s = 0; s < list->m_TableView()->numberOfSections(); ++s)
        for (int r = 0; r < list->m_TableView()->numberOfRowsInSection(s); ++r)
            if (list->entryAt({s, r}).value(QStringLiteral("name")) == QStringLiteral("GB18030"))
                gb = {s, r};
    ASSERT_TRUE(gb.isValid());

    list->m_TableView()->tapRow(gb);
    // Checked straight after the tap, without a wait: once events run, the contents may be ready
    // and the buttons on again.
    EXPECT_FALSE(reader->rightBarControl()->buttons().at(0)->isEnabled());
    EXPECT_FALSE(reader->rightBarControl()->buttons().at(1)->isEnabled());
    EXPECT_TRUE(reader->needResetCurrentItem());
    // The choice closes the encoding list and leaves the settings on top, while the contents are
    // read again. The buttons get a wait of their own, as they may follow the document's readiness
    // a little later.
    ASSERT_TRUE(waitFor([&] { return reader->document()->isTocIdxReady() && topScreen(window->root) == settings; }));
    ASSERT_TRUE(waitFor([&] { return reader->rightBarControl()->buttons().at(0)->isEnabled(); }));
    EXPECT_EQ(reader->document()->tocItems()->childAtIndex(0)->name(), QStringLiteral("首页"));
    EXPECT_EQ(reader->document()->currentEncodingName(), QStringLiteral("GB18030"));

    // Pages read in the chosen encoding too.
    reader->loadPath(QStringLiteral("html/gb.htm"));
    ASSERT_TRUE(waitForPath(QStringLiteral("html/gb.htm")));
    EXPECT_EQ(pageText("document.getElementById('g').innerText"), QStringLiteral("中文页"));

    settings->m_TableView()->tapRow({0, 0});
    // The earlier list was closed by the choice, so its pointer is replaced by the newly opened
    // one, which has to find the stored encoding itself.
    list = dynamic_cast<TextEncodingController*>(topScreen(window->root));
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] { return list->isOnScreen(); }));
    EXPECT_EQ(list->checkedRow(), gb);
}

// Two readers opened one after the other, a good file and a damaged one:
// each shows its own file, and the good one serves its pages again once the
// other is gone.
TEST_F(ChmReaderTest, EachReaderKeepsItsOwnFile)
{
    const QString good = chmfixture::build(dir.path(), QStringLiteral("help.chm"), chmfixture::sample());
    const QString bad = dir.path() + QStringLiteral("/notreally.chm");
    ASSERT_TRUE(testsupport::writeFile(bad, QByteArray("not a help file")));
    // Both readers are made before either is shown, the damaged file last, so the first page must
    // not be looked up in whichever file was opened most recently.
    auto* first = CHMBrowserController::createHMBrowserController(good);
    auto* second = CHMBrowserController::createHMBrowserController(bad);
    window = std::make_unique<testsupport::ScreenWindow>(platform::Device::Idiom::Pad);
    reader = window->present(first);
    EXPECT_FALSE(reader->unreadableLabel());
    // The second comes over the first while the first's page still loads:
    // the page goes on loading from its own file.
    QSignalSpy loaded(reader->webView(), &QWebEngineView::loadFinished);
    // The spy above is connected before the second reader is presented, so it records the first
    // reader's load even if that ends while the second is being shown.
    reader->presentViewController(second, false);
    ASSERT_TRUE(waitFor([&] { return second->isOnScreen(); }));
    ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty(); }));
    // The signal's argument is the success flag; a load that merely ended would not be enough.
    EXPECT_TRUE(loaded.last().at(0).toBool());
    EXPECT_EQ(pageText("document.getElementById('next') ? 'next' : ''"), QStringLiteral("next"));
    ASSERT_TRUE(second->unreadableLabel());
    EXPECT_TRUE(second->unreadableLabel()->isVisible());
    EXPECT_FALSE(first->unreadableLabel());
    second->dismissViewControllerAnimated(false);
    ASSERT_TRUE(waitFor([&] { return topScreen(window->root) == first && first->isOnScreen(); }));
    chmClick(reader->webView(), "next");
    // A fresh page, not one already shown, proves that the first file still answers requests after
    // the second reader is gone.
    ASSERT_TRUE(waitForPath(QStringLiteral("html/two.htm")));
    EXPECT_TRUE(reader->pageupButton()->isEnabled());
}

// A damaged file opens with a notice in place of its pages.
TEST_F(ChmReaderTest, DamagedFileShowsNotice)
{
    const QString path = dir.path() + QStringLiteral("/broken.chm");
    // CHM files begin with the letters ITSF, so this one looks right in its first four bytes and
    // has to be refused for the 300 filler bytes after them.
    ASSERT_TRUE(testsupport::writeFile(path, QByteArray("ITSF").append(QByteArray(300, '\x07'))));
    openReader(path, platform::Device::Idiom::Phone, false);
    ASSERT_TRUE(reader->unreadableLabel());
    EXPECT_TRUE(reader->unreadableLabel()->isVisible());
    EXPECT_EQ(reader->unreadableLabel()->text(), testsupport::text("chmCannotRead"));
    EXPECT_FALSE(reader->homeButton()->isEnabled());
    EXPECT_FALSE(reader->pagedownButton()->isEnabled());
    // With no contents to work on, these calls must do nothing: neither list opens and the reader
    // stays on top.
    reader->goNextPage();
    reader->navToTOC();
    reader->navToIDX();
    EXPECT_EQ(topScreen(window->root), reader);
}

// The file manager opens CHM files here; selected text goes to the execute
// panel or into a new script that must not exist yet.
TEST_F(ChmReaderTest, OpenedFromFilesAndSelectedText)
{
    const QString path = chmfixture::build(dir.path(), QStringLiteral("sample.chm"), chmfixture::sample());
    QString ran;
    QString edited;
    CScreenRegistry::Pages& pages = CScreenRegistry::pages();
    pages.chmReader = [](const QString& fullPath) -> platform::ViewController* {
        return CHMBrowserController::createHMBrowserController(fullPath);
    };
    // These callbacks only record what they were given, so the test sees what the reader passes on
    // without running code or opening an editor.
    pages.runCodeOnce = [&](const QString& code, CAnimationViewController*, const QString&, bool) { ran = code; };
    pages.editFile = [&](platform::ViewController*, const QString& fullPath, bool) { edited = fullPath; };
    // The first page comes late, as on a loaded machine: until it is there
    // the view shows the empty page it starts with.
    HeldPages slowPages;
    // The held handler is in place before the window exists, so even the first request is caught.
    // Being local, it also gives the profile its own handler back before TearDown.
    window = std::make_unique<testsupport::ScreenWindow>(platform::Device::Idiom::Pad);
    COpenFile::openFile(path, window->root);
    ASSERT_TRUE(waitFor([&] { return dynamic_cast<CHMBrowserController*>(topScreen(window->root)); }));
    reader = static_cast<CHMBrowserController*>(topScreen(window->root));
    ASSERT_TRUE(waitFor([&] { return reader->isOnScreen(); }));
    // A held request shows that the load has begun; about:blank shows that nothing of it has
    // arrived. Together they fix the moment at which the bar and the loading state are checked.
    ASSERT_TRUE(waitFor([&] { return slowPages.held() > 0 && pageText("location.href") == "about:blank"; }));
    auto* bar = reader->view()->findChild<QProgressBar*>(QStringLiteral("loadIndicatorView"));
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(m_Loading());
    slowPages.release();
    ASSERT_TRUE(waitForPath(QStringLiteral("html/index.htm")));
    EXPECT_TRUE(waitFor([&] { return !bar->isVisible(); }));

    testsupport::evalJs(reader->webView(), QStringLiteral("document.getElementById('head').innerHTML = 'print(1)&nbsp;# x';"
                                              "getSelection().selectAllChildren(document.getElementById('head'))"));
    reader->showTheTextToSomeWhere();
    EXPECT_TRUE(waitFor([&] { return !ran.isEmpty(); }));
    // The page has a no-break space before the "#", and the expected text an ordinary one. Python
    // does not accept a no-break space between tokens, so the reader has to replace it.
    EXPECT_EQ(ran, QStringLiteral("print(1) # x"));

    const QString existing = dir.path() + QStringLiteral("/taken.py");
    ASSERT_TRUE(testsupport::writeFile(existing, "old"));
    reader->doSaveTheSelectStrs();
    // The selection is fetched from the page asynchronously, and creating a file before it has
    // arrived would leave nothing to write.
    ASSERT_TRUE(waitFor([&] { return !reader->m_CopySaveText().isEmpty(); }));
    // A name already taken changes nothing: the file keeps its content, no editor opens, and the
    // copied text remains for the second attempt with another name.
    reader->createFileWithFullPath(existing);
    EXPECT_EQ(testsupport::readFile(existing), QByteArray("old"));
    EXPECT_TRUE(edited.isEmpty());
    const QString fresh = dir.path() + QStringLiteral("/fresh.py");
    reader->createFileWithFullPath(fresh);
    EXPECT_EQ(testsupport::readFile(fresh), QByteArray("print(1) # x"));
    EXPECT_EQ(edited, fresh);
    // Cleared only after the file was written, which ends this save.
    EXPECT_TRUE(reader->m_CopySaveText().isEmpty());
}

// The execute panel over the reader keeps clear of the keyboard, and a
// rotation lays the page out again by reloading it (pictures of both).
TEST_F(ChmReaderTest, TheExecutePanelFollowsTheKeyboardAndRotationReloads)
{
    const QString path = chmfixture::build(dir.path(), QStringLiteral("sample.chm"), chmfixture::sample());
    for (const auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        const QString tag = idiom == platform::Device::Idiom::Pad ? QStringLiteral("pad") : QStringLiteral("phone");
        SCOPED_TRACE(tag.toStdString());
        openReader(path, idiom);
        ASSERT_TRUE(waitForPath(QStringLiteral("html/index.htm")));
        CUseTextPopView* runner = CUseTextPopView::getUsePopViewFunc();
        runner->createAndShowPanel(reader);
        ASSERT_TRUE(runner->m_ExampleModalPanel());
        const QRect full = CGlobals::getGlobals()->getIOs7FullScreen();
        // At first it leaves the toolbar free.
        EXPECT_EQ(runner->m_ExampleModalPanel()->frame(), full.adjusted(0, 0, 0, -44));
        const QSize screen = window->window->size();
        // Each row gives the area the keyboard covers in the window and the height left to the
        // panel. With a full height of 700 that is 400, then 280, then 700: once the keyboard
        // hides, the panel takes the whole height and not the 656 it began with. The rows run in
        // order, so "taller" also covers a change while the keyboard is already up.
        const struct {
            const char* what;
            QString name;
            QRect covered;
            int height;
        } keyboards[] = {
            {"shown", platform::Keyboard::kWillShowNotification,
             QRect(0, screen.height() - 300, screen.width(), 300), full.height() - 300},
            {"taller", platform::Keyboard::kWillShowNotification,
             QRect(0, screen.height() - 420, screen.width(), 420), full.height() - 420},
            {"hidden", platform::Keyboard::kWillHideNotification, QRect(0, screen.height(), screen.width(), 0),
             full.height()},
        };
        for (const auto& k : keyboards) {
            SCOPED_TRACE(k.what);
            platform::NotificationCenter::defaultCenter().post(
                k.name, {{platform::Keyboard::kFrameEndKey, k.covered}});
            // The difference gives the keyboard's own height back: 300, 420 and 0.
            ASSERT_TRUE(waitFor([&] { return reader->m_KeyBoradHeight() == full.height() - k.height; }));
            EXPECT_EQ(runner->m_ExampleModalPanel()->frame(), QRect(full.topLeft(), QSize(full.width(), k.height)));
        }
        CUseTextPopView::closeUsePopViewFunc();

        // A mark left in the page is gone once the page has loaded again.
        testsupport::evalJs(reader->webView(), QStringLiteral("window.chmMark = 1"));
        window->window->resize(screen.transposed());
        // A blank page has no mark either, so the loading check comes first and "undefined" counts
        // only in a page that is fully shown.
        EXPECT_TRUE(waitFor([&] {
            return !m_Loading() && pageText("String(window.chmMark)") == QLatin1String("undefined");
        }));
        // After the swap of width and height, the window is as wide as it was high before.
        EXPECT_EQ(reader->toolBar()->width(), screen.height());
        EXPECT_EQ(reader->webView()->width(), screen.height());
        EXPECT_TRUE(waitFor([&] { return pageText("String(document.getElementById('pic').complete)") == "true"; }));
        window->shot(QStringLiteral("chm-reader-rotated-") + tag);
        EXPECT_EQ(shownPath(), QStringLiteral("html/index.htm"));
        // Destroyed here, so that the next device starts without a window of the previous one.
        window.reset();
    }
}

// Pictures of the reader with its contents, on both devices and in both
// languages (TARNVEL_SCREENSHOT_DIR keeps them).
class ChmReaderShots : public ChmReaderTest,
                       public ::testing::WithParamInterface<std::tuple<platform::Device::Idiom, int>> {};

TEST_P(ChmReaderShots, ReaderAndContents)
{
    const auto [idiom, language] = GetParam();
    // Set before the reader is opened, so that its screens are built with texts in this language.
    CGlobals::getGlobals()->setLanguageType(language, false);
    openReader(chmfixture::build(dir.path(), QStringLiteral("sample.chm"), chmfixture::sample()), idiom);
    ASSERT_TRUE(waitForPath(QStringLiteral("html/index.htm")));
    // Waits for the picture so that it is in the image saved below.
    EXPECT_TRUE(waitFor([&] { return pageText("String(document.getElementById('pic').complete)") == "true"; }));
    const QString tag = QStringLiteral("%1-%2").arg(idiom == platform::Device::Idiom::Pad ? "pad" : "phone",
                                                   language == 1 ? "zh" : "en");
    window->shot(QStringLiteral("chm-reader-") + tag);
    reader->navToTOC();
    auto* toc = dynamic_cast<TableOfContentController*>(topScreen(window->root));
    ASSERT_TRUE(toc);
    ASSERT_TRUE(waitFor([&] { return toc->isOnScreen(); }));
    window->shot(QStringLiteral("chm-contents-") + tag);
    EXPECT_EQ(toc->m_TableView()->cellForRowAtIndexPath({0, 0}).text, QStringLiteral("Start"));
}

// Two devices times two languages give four runs, each with its own tag, such as "pad-zh", so
// their images do not overwrite each other.
INSTANTIATE_TEST_SUITE_P(Devices, ChmReaderShots,
                         ::testing::Combine(::testing::Values(platform::Device::Idiom::Phone,
                                                              platform::Device::Idiom::Pad),
                                            ::testing::Values(1, 2)));

} // namespace
