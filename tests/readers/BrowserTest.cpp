/*
 * Drives the browser screens in a real window against a local server and checks tabs, history,
 * dialogs, sign-in, downloads, PDFs, bookmarks and address suggestions. The fixture registers its
 * pages and the start address first; openBrowser then builds the screen and waits for the start
 * page. Loading and page scripts go on in the event loop, so the tests wait for conditions with
 * waitFor and talk to the page through evalJs. The browser member names the screen under test and
 * view() follows its selected tab, so a test that opens a pop-up browser points the member at it.
 * Teardown runs the deferred deletions before the next test.
 */
#include "tests/readers/WebEval.h"
#include "tests/readers/WebTestServer.h"

#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "appearance/FPPopoverController.h"
#include "appearance/FPPopoverView.h"
#include "appearance/FPTouchView.h"
#include "appearance/CImageManager.h"
#include "platform/widgets/AlertController.h"
#include "platform/core/ImageRendering.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/Button.h"
#include "platform/core/PlatformPaths.h"
#include "platform/widgets/ShareSheet.h"
#include "readers/screens/AddBookmarkViewController.h"
#include "readers/screens/BookmarkObject.h"
#include "readers/screens/CUrlManager.h"
#include "readers/screens/CWebBrowserView.h"
#include "readers/screens/CWebPage.h"
#include "readers/screens/CWebTab.h"
#include "readers/screens/CWebToPdf.h"
#include "readers/screens/CWebViewController.h"
#include "readers/screens/CWebViewControllerPop.h"
#include "readers/screens/CWebViewControllerPopForRRRSSS.h"
#include "readers/screens/IMTWebView.h"
#include "readers/screens/ViewBookmarkViewController.h"
#include "themes/engine/COneColorData.h"
#include "themes/engine/COneThemeData.h"
#include "themes/screens/CDoChangeTheme.h"
#include "platform/core/ColorContrast.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tests/support/WindowInput.h"
#include "appearance/CEffectManagerNew.h"
#include "platform/widgets/GestureRecognizer.h"
#include "appearance/MoveButtonJustX.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <deque>

namespace {

using testsupport::waitFor;
using testsupport::WebTestServer;

using testsupport::evalJs;

// Answers the alerts a page shows: a page waits for its dialog inside the
// event loop of the test's wait, so the answers come from a timer.
class AlertAnswerer {
public:
    using Step = std::function<void(platform::AlertController*)>;
    // Takes one step per expected alert, in the order in which the alerts come up. An alert that
    // appears after the steps have run out is left alone.
    explicit AlertAnswerer(std::deque<Step> steps) : m_Steps(std::move(steps))
    {
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            platform::AlertController* top = platform::AlertController::topAlert();
            // An alert can still be the top one on the tick after it was answered. Remembering it
            // keeps that alert from using up the step meant for the next one.
            if (!top || top == m_Last || m_Steps.empty())
                return;
            m_Last = top;
            // The step is taken off the queue before it runs, because pressing an action or
            // closing a tab may let the timer tick again, and that tick must find the next step at
            // the front.
            Step step = std::move(m_Steps.front());
            m_Steps.pop_front();
            ++m_Answered;
            step(top);
        });
        m_Timer.start(5);
    }
    int answered() const { return m_Answered; }
    // Turns true just before the last step runs, not after it, so tests wait for the effect of
    // that step as well.
    bool finished() const { return m_Steps.empty(); }

private:
    std::deque<Step> m_Steps;
    QTimer m_Timer;
    // Becomes null when the alert is destroyed, so a new alert that happens to get the same
    // address is not taken for the one already answered.
    QPointer<platform::AlertController> m_Last;
    int m_Answered = 0;
};

// Python's HTTP server on 127.0.0.1 asking for Basic authentication: the
// name "ann" with the password "s3cret" gets the page "Welcome", anything
// else a 401 page "Denied". Each request's credentials go to its output.
class BasicAuthServer {
public:
    BasicAuthServer()
    {
        // Port 0 lets the system choose a free port, and the script prints it as its first line.
        // The -u option keeps Python from buffering its output, so that line and the later ones
        // arrive at once.
        m_Process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-u"), QStringLiteral("-c"), QString::fromLatin1(R"(
import base64, http.server
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path != '/private':
            self.send_error(404)
            return
        given = self.headers.get('Authorization', '')
        user = base64.b64decode(given[6:]).decode() if given.startswith('Basic ') else '-'
        print('tried ' + user, flush=True)
        ok = user == 'ann:s3cret'
        body = b'<title>Welcome</title>in' if ok else b'<title>Denied</title>out'
        self.send_response(200 if ok else 401)
        if not ok:
            self.send_header('WWW-Authenticate', 'Basic realm="Staff area"')
        self.send_header('Content-Type', 'text/html')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)")});
        // Also ends when the process is no longer running, for example when Python is not there.
        // The empty line then converts to 0 and the port stays 0, which the test looks for in the
        // address.
        if (waitFor([this] { return m_Process.canReadLine() || m_Process.state() == QProcess::NotRunning; }))
            m_Port = m_Process.readLine().trimmed().toInt();
    }
    ~BasicAuthServer()
    {
        m_Process.kill();
        // A QProcess must not be destroyed while its process runs, so the kill is followed by a
        // wait for the end.
        m_Process.waitForFinished(testsupport::kHangGuardMs);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/private").arg(m_Port); }
    QString authority() const { return QStringLiteral("127.0.0.1:%1").arg(m_Port); }
    // The credentials of the requests so far ("-" for none).
    QStringList tried()
    {
        // Each line starts with "tried ", which is 6 characters, so "tried -" leaves "-". The port
        // line was read in the constructor. What is read here is added to the earlier entries, so
        // every call returns the full list.
        while (m_Process.canReadLine())
            m_Tried << QString::fromUtf8(m_Process.readLine().trimmed()).mid(6);
        return m_Tried;
    }

private:
    QProcess m_Process;
    int m_Port = 0;
    QStringList m_Tried;
};

QByteArray linkPage(const QByteArray& title, const QByteArray& body)
{
    // Title and body go in as they are, with no escaping, so callers can pass markup.
    return "<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + title + "</title></head><body>" + body
           + "</body></html>";
}

// Holds the server, the window and the browser under test, with helpers that hide where a pad and
// a phone show the bookmark list.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One link stays in the tab and one asks for a new window. The code paragraph has a
        // non-breaking space between a and b, for the test that runs selected text.
        server.addHtml("/start", linkPage("Start", "<a id='next' href='/second'>next</a> "
                                                   "<a id='blank' href='/third' target='_blank'>new</a> "
                                                   "<p id='code'>print('a&nbsp;b')</p>"));
        server.addHtml("/second", linkPage("Second", "<p>second</p>"));
        server.addHtml("/third", linkPage("Third", "<p>third</p>"));
        // Cutting 14 characters removes the closing body and html tags, 7 characters each, so the
        // page arrives unfinished and its load stays open until the server is released.
        server.addPage("/slow", WebTestServer::Page{linkPage("Slow", "<p>slow").chopped(14), "text/html", {}, true});
        platform::UserDefaults::standard().remove(BookmarkObject::storeKey());
        CUrlManager::clearInstance();
        // Has to be set before a browser is created, as the browser shows this address from its
        // first moment.
        CWebBrowserView::setStartAddressForTesting(server.url(QStringLiteral("/start")));
    }
    void TearDown() override
    {
        // Lets go of a slow page that a test left open, before the window and its web views are
        // taken down.
        server.release();
        window.reset();
        // The web views go with the next turns of the loop.
        testsupport::drainPosted();
        // Objects handed to deleteLater wait for such an event. Sending these events here makes
        // the deletions happen now and not in the middle of the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CWebBrowserView::setStartAddressForTesting(std::nullopt);
        CScreenRegistry::clearForTesting();
    }

    // Returns nothing because the ASSERT macros can only be used in functions without a return
    // value. On return the start page is loaded and its tab is idle.
    void openBrowser(platform::Device::Idiom idiom = platform::Device::Idiom::Pad)
    {
        web = new CWebViewController;
        window = std::make_unique<testsupport::ScreenWindow>(idiom, web);
        browser = web->browser();
        ASSERT_TRUE(browser);
        ASSERT_TRUE(waitForUrl(server.url(QStringLiteral("/start"))));
    }

    // Looked up anew at each call, since a click on a link or the closing of a tab can change the
    // selected tab.
    IMTWebView* view() const { return browser->selectedWebView(); }

    // The bookmark stack: in the popover on a pad, presented on a phone.
    platform::NavigationController* shownBookmarkStack() const
    {
        // Only the pad has a popover. Without one, the topmost presented screen is tried, and the
        // cast gives null when that is not a navigation stack.
        if (FPPopoverController* popover = browser->bookmarkPopover())
            return qobject_cast<platform::NavigationController*>(popover->hostedScreen());
        return qobject_cast<platform::NavigationController*>(
            platform::ViewController::presentationChain(window->window.get()).last());
    }
    ViewBookmarkViewController* shownBookmarkList() const
    {
        platform::NavigationController* nav = shownBookmarkStack();
        // The list is the bottom screen of the stack. Asking with value(0) gives null for an empty
        // stack where an index would fail.
        return nav ? qobject_cast<ViewBookmarkViewController*>(nav->viewControllers().value(0)) : nullptr;
    }
    // The page over the list: pushed on a pad, presented on a phone.
    template <typename Page>
    Page* pageOverTheList() const
    {
        // On a pad the add page goes onto the same stack as the list, so the top of the stack is
        // asked; on a phone it is the last screen presented.
        if (platform::Device::isPad())
            return qobject_cast<Page*>(shownBookmarkStack()->topViewController());
        return qobject_cast<Page*>(platform::ViewController::presentationChain(window->window.get()).last());
    }

    // A tap on the address field, then an "o" typed into it once it has the
    // keyboard (false when it did not get it).
    bool typeOIntoTheAddressField()
    {
        QLineEdit* field = browser->urlTextField();
        testsupport::tapAt(field, QPoint(field->width() / 2, field->height() / 2));
        if (!waitFor([&] { return field->hasFocus(); }))
            return false;
        // The key is sent to the window and not to the field, so it takes the way a real key does
        // and reaches the field only if it has the focus.
        QTest::keyClick(testsupport::windowOf(field), Qt::Key_O, Qt::NoModifier);
        return true;
    }

    // The address alone is not enough, because it can be right while the page is still loading;
    // the tab must be idle too. When the wait ends without that, the place it stopped at is
    // reported.
    bool waitForUrl(const QString& url)
    {
        const bool ok = waitFor([&] {
            return view() && view()->url().toString() == url && !browser->selectedTab()->isLoading();
        });
        if (!ok && view())
            ADD_FAILURE() << "at " << view()->url().toString().toStdString() << " loading "
                          << browser->selectedTab()->isLoading();
        return ok;
    }

    // Members are destroyed in reverse order, so the server outlives the window whose pages load
    // from it.
    WebTestServer server;
    std::unique_ptr<testsupport::ScreenWindow> window;
    CWebViewController* web = nullptr;
    CWebBrowserView* browser = nullptr;
};

// Follows one browser through a walk along its history, a link for a new window, and the rule for
// which tab is selected after a close.
TEST_F(BrowserTest, LinksHistoryAndNewWindowsInTabs)
{
    openBrowser();
    EXPECT_EQ(browser->urlTextField()->text(), server.url(QStringLiteral("/start")));
    ASSERT_TRUE(waitFor([&] { return browser->selectedTab()->getTitle() == QLatin1String("Start"); }));
    EXPECT_FALSE(browser->backButton()->isEnabled());

    // A link, then a typed address; back and forward walk the history.
    evalJs(view(), QStringLiteral("document.getElementById('next').click()"));
    ASSERT_TRUE(waitForUrl(server.url(QStringLiteral("/second"))));
    browser->checkAndDoConnectToWhat(server.url(QStringLiteral("/third")));
    ASSERT_TRUE(waitForUrl(server.url(QStringLiteral("/third"))));
    EXPECT_TRUE(browser->backButton()->isEnabled());
    EXPECT_FALSE(browser->nextButton()->isEnabled());
    // The history is now start, second, third. One step back gives second and makes the forward
    // button usable; one step forward gives third again.
    browser->backButton()->click();
    ASSERT_TRUE(waitForUrl(server.url(QStringLiteral("/second"))));
    EXPECT_TRUE(browser->nextButton()->isEnabled());
    browser->nextButton()->click();
    ASSERT_TRUE(waitForUrl(server.url(QStringLiteral("/third"))));
    browser->checkAndDoConnectToWhat(server.url(QStringLiteral("/start")));
    ASSERT_TRUE(waitForUrl(server.url(QStringLiteral("/start"))));

    // A link for a new window opens a tab of its own, selected.
    CWebTab* first = browser->selectedTab();
    evalJs(view(), QStringLiteral("document.getElementById('blank').click()"));
    ASSERT_TRUE(waitFor([&] { return browser->tabs().size() == 2; }));
    // Clicking the link changes only the number of tabs and the selection; the check on the first
    // tab below shows that it kept its own page.
    EXPECT_NE(browser->selectedTab(), first);
    ASSERT_TRUE(waitForUrl(server.url(QStringLiteral("/third"))));
    EXPECT_EQ(browser->urlTextField()->text(), server.url(QStringLiteral("/third")));
    EXPECT_EQ(first->webView()->url().toString(), server.url(QStringLiteral("/start")));

    // Closing the last tab selects the new last one.
    browser->selectedTab()->closeButton()->click();
    ASSERT_EQ(browser->tabs().size(), 1);
    EXPECT_EQ(browser->selectedTab(), first);
    EXPECT_EQ(browser->urlTextField()->text(), server.url(QStringLiteral("/start")));

    // "+" opens the product page with the field cleared (until the page's
    // load ends and shows its address); closing the first tab selects the
    // one that moved into its place.
    browser->addTabButton()->click();
    ASSERT_EQ(browser->tabs().size(), 2);
    EXPECT_TRUE(browser->urlTextField()->text().isEmpty());
    CWebTab* product = browser->selectedTab();
    EXPECT_TRUE(waitFor([&] { return product->webView()->url() == CWebBrowserView::productPageUrl(); }));
    browser->selectTab(first);
    first->closeButton()->click();
    ASSERT_EQ(browser->tabs().size(), 1);
    EXPECT_EQ(browser->selectedTab(), product);
    // The tab that is left must also slide into the first slot, or a gap would stay in the strip
    // where the closed one was.
    EXPECT_EQ(product->geometry(), CWebTab::tabFrame(0));

    // Closing the only tab leaves a new one on the product page.
    product->closeButton()->click();
    ASSERT_EQ(browser->tabs().size(), 1);
    // A different tab object, so the browser made a new tab and did not reset the old one. That is
    // why the next line goes through view() and not through the product pointer.
    EXPECT_NE(browser->selectedTab(), product);
    ASSERT_TRUE(waitFor([&] { return view()->url() == CWebBrowserView::productPageUrl(); }));
}

// An address that does not answer (no network, no server) shows a page that
// says so in the interface's language, with the address and a way to try
// again, in place of a blank or an English page.
TEST_F(BrowserTest, APageThatCannotBeReachedSaysSoInTheInterfacesLanguage)
{
    openBrowser();
    QTcpServer closed;
    // Listening on port 0 gets a port that is free. Closing it again leaves an address on this
    // machine where nobody answers, so the load is refused without any network.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString address = QStringLiteral("http://127.0.0.1:%1/lesson").arg(closed.serverPort());
    closed.close();
    for (int language : {1, 2}) {
        CLanguageManager::setGlobalLanguageType(language);
        browser->checkAndDoConnectToWhat(address);
        QString shown;
        EXPECT_TRUE(waitFor([&] {
            // The body can be missing for a moment while one document replaces another. The text
            // is kept outside the wait so that the failure message can show what was last seen.
            shown = evalJs(view(), QStringLiteral("document.body ? document.body.innerText : ''")).toString();
            return shown.contains(testsupport::text("webLoadFailed"));
        })) << language << ": " << shown.toStdString();
        EXPECT_TRUE(shown.contains(testsupport::text("webLoadFailedRetry"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(address)) << shown.toStdString();
        // The notice is shown under the address that was asked for, which is what the retry link
        // and the bookmark below depend on.
        EXPECT_EQ(view()->url().toString(), address);
        // The link tries the address again.
        const QString href = evalJs(view(), QStringLiteral("document.querySelector('a').href")).toString();
        EXPECT_EQ(href, address);
    }
    // Bookmarked, it is named by its address, not by the notice.
    testsupport::tapAt(browser->bookButton());
    ViewBookmarkViewController* list = nullptr;
    ASSERT_TRUE(waitFor([&] { return (list = shownBookmarkList()) != nullptr; }));
    EXPECT_EQ(list->bookmark().name(), address);
    EXPECT_EQ(list->bookmark().url().toString(), address);
    // The language is global, so it is set to 2 again, whatever order the loop used.
    CLanguageManager::setGlobalLanguageType(2);
}

// The bar moves from the moment an address is asked for, before the engine
// says the load started.
TEST_F(BrowserTest, TheBarMovesFromTheRequestOn)
{
    openBrowser();
    ASSERT_FALSE(browser->chromeBar()->isVisible());
    browser->checkAndDoConnectToWhat(server.url(QStringLiteral("/second")));
    // Nothing waits between the request and these two checks, so the loading state and the bar
    // have to be set by the call itself and not by a signal from the engine.
    EXPECT_TRUE(browser->isLoadingState());
    EXPECT_TRUE(browser->chromeBar()->isVisible());
    ASSERT_TRUE(waitForUrl(server.url(QStringLiteral("/second"))));
    EXPECT_FALSE(browser->chromeBar()->isVisible());
}

// The browser's bars and tab come first, its start page and web view in
// later turns of the event loop: an address typed into the field and
// entered before then is the one the tab opens, and the start page is not
// loaded over it.
TEST_F(BrowserTest, AnAddressEnteredBeforeTheStartPageLoadsIsTheOneOpened)
{
    // Builds the screen by hand, because openBrowser would wait for the start page, and this test
    // is about the time before it.
    web = new CWebViewController;
    window = std::make_unique<testsupport::ScreenWindow>(platform::Device::Idiom::Pad, web);
    browser = web->browser();
    ASSERT_TRUE(browser);
    QLineEdit* field = browser->urlTextField();
    EXPECT_EQ(field->text(), server.url(QStringLiteral("/start")));
    EXPECT_TRUE(browser->chromeBar()->isVisible());
    ASSERT_EQ(testsupport::widgetAt(field, field->rect().center()), field);
    // The event loop must not turn between the tap and the Return key; a single turn could let the
    // start page begin to load.
    testsupport::tapWithNoTurn(field, field->rect().center());
    QWindow* input = testsupport::windowOf(field);
    // Control and A select the start address that is already in the field, so the typed characters
    // replace it.
    testsupport::keyWithNoTurn(input, Qt::Key_A, QString(), Qt::ControlModifier);
    // For printable ASCII the Qt key code equals the code of the upper-case character, so "s" is
    // sent as Key_S together with the text "s".
    for (const QChar c : server.url(QStringLiteral("/second")))
        testsupport::keyWithNoTurn(input, Qt::Key(c.toUpper().unicode()), QString(c));
    testsupport::keyWithNoTurn(input, Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_TRUE(waitForUrl(server.url(QStringLiteral("/second"))));
    EXPECT_TRUE(waitFor([&] { return view()->isVisible(); }));
    testsupport::drainPosted();
    EXPECT_EQ(view()->url().toString(), server.url(QStringLiteral("/second")));
    // The server saw no request for the start page at all, so it was never begun, not merely
    // overtaken by the second page.
    EXPECT_EQ(server.hits("/start"), 0);
}

// Escape with the focus in a web page leaves the page it is on, as on any
// other page, but not while a field of the page is typed in.
TEST_F(BrowserTest, EscapeInAWebPageLeavesThePageUnlessAFieldIsTypedIn)
{
    server.addHtml("/form", linkPage("Form", "<input id='f'>"));
    // The window starts with a plain root screen, so that the pop-up browser has something to be
    // left for.
    window = std::make_unique<testsupport::ScreenWindow>(platform::Device::Idiom::Pad);
    QPointer<CWebViewControllerPop> pop =
        window->present(CWebViewControllerPop::createWebViewControllerPop(server.url(QStringLiteral("/form"))));
    browser = pop->browser();
    ASSERT_TRUE(browser);
    ASSERT_TRUE(waitForUrl(server.url(QStringLiteral("/form"))));
    view()->setFocus();
    QWidget* focus = nullptr;
    // The engine puts a widget of its own inside the web view and gives it the keyboard. The keys
    // have to go to that child, so the test waits until it has the focus.
    ASSERT_TRUE(waitFor([&] {
        focus = QApplication::focusWidget();
        return focus && focus != view() && view()->isAncestorOf(focus);
    }));
    evalJs(view(), QStringLiteral("document.getElementById('f').focus()"));
    QTest::keyClick(focus, Qt::Key_Escape);
    // The page answers in order: the question the key asked comes first.
    evalJs(view(), QStringLiteral("0"));
    ASSERT_TRUE(testsupport::drainPosted());
    // The pointer is checked first, because a screen that was left may already be deleted and the
    // pointer is null then.
    EXPECT_TRUE(pop && pop->isOnScreen());

    // With no field active in the page, the same key on the same widget now leaves the screen.
    evalJs(view(), QStringLiteral("document.activeElement.blur()"));
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !pop || !pop->isOnScreen(); }));
}

// Calls the drag handlers directly with the tab moved by hand, so each stage of a drag can be
// checked on its own.
TEST_F(BrowserTest, DraggingATabPastItsNeighboursReordersTheStrip)
{
    openBrowser();
    browser->addTabButton()->click();
    browser->addTabButton()->click();
    const QList<CWebTab*> start = browser->tabs();
    ASSERT_EQ(start.size(), 3);
    const int w = CWebTab::tabWidth();

    // The first tab dragged to the left changes nothing.
    start[0]->move(0, start[0]->y());
    // A drag is reported in two parts: tabMoved for each move, and tabMovedEnd on release, which
    // puts the tab into its slot.
    browser->tabMoved(start[0]);
    browser->tabMovedEnd(start[0]);
    EXPECT_EQ(browser->tabs(), start);
    EXPECT_EQ(start[0]->geometry(), CWebTab::tabFrame(0));

    // Past the centres of both neighbours: two places on, each passed tab
    // one slot back.
    start[0]->move(CWebTab::tabFrame(2).x() + w / 4, start[0]->y());
    browser->tabMoved(start[0]);
    EXPECT_EQ(browser->tabs(), (QList<CWebTab*>{start[1], start[2], start[0]}));
    // The passed tabs are already in their new slots while the drag goes on; the dragged tab gets
    // its slot only after tabMovedEnd.
    EXPECT_EQ(start[1]->geometry(), CWebTab::tabFrame(0));
    EXPECT_EQ(start[2]->geometry(), CWebTab::tabFrame(1));
    browser->tabMovedEnd(start[0]);
    EXPECT_EQ(start[0]->geometry(), CWebTab::tabFrame(2));
}

// With the page swipe on (the app's default), a tab's title dragged with
// the mouse through the window moves the tab, not the page.
TEST_F(BrowserTest, ATabsTitleDraggedThroughTheWindowMovesTheTabUnderThePageSwipe)
{
    // The manager is created before the browser so that the page gets its swipe gesture when it is
    // shown; the wait below makes sure it has one.
    CEffectManagerNew::checkAndCreateEffectManagerNew();
    openBrowser();
    ASSERT_TRUE(waitFor([&] { return !platform::GestureRecognizer::recognizers(web->view()).isEmpty(); }))
        << "the page swipe is on the page";
    browser->addTabButton()->click();
    browser->addTabButton()->click();
    const QList<CWebTab*> start = browser->tabs();
    ASSERT_EQ(start.size(), 3);
    QWidget* title = start[0]->tabButton();
    const QPoint from = title->rect().center();
    // The drag covers two and a quarter tab widths, which takes the first tab past both
    // neighbours. The 3 pixels downwards make it slightly uneven, as a hand would.
    testsupport::dragAt(title, from, from + QPoint(CWebTab::tabWidth() * 2 + CWebTab::tabWidth() / 4, 3));
    EXPECT_EQ(browser->tabs(), (QList<CWebTab*>{start[1], start[2], start[0]}));
    EXPECT_EQ(start[0]->geometry(), CWebTab::tabFrame(2));
    EXPECT_EQ(browser->selectedTab(), start[0]) << "the touch-down selected it";
    EXPECT_TRUE(web->isOnScreen());
    // The window goes before the manager is cleared, so no page with a swipe on it is left on
    // screen without the manager.
    window.reset();
    CEffectManagerNew::clearEffectManagerNew();
}

// Under the page swipe, a sideways drag across a page's text selects it.
TEST_F(BrowserTest, ASidewaysDragAcrossAPageSelectsItsTextUnderThePageSwipe)
{
    // The large letters and the missing paragraph margin put the first line of text where the drag
    // below runs, at a height of about 25 pixels.
    server.addHtml("/words", linkPage("Words", "<p style='font-size:40px;margin:0'>select these words here</p>"));
    CEffectManagerNew::checkAndCreateEffectManagerNew();
    openBrowser();
    ASSERT_TRUE(waitFor([&] { return !platform::GestureRecognizer::recognizers(web->view()).isEmpty(); }));
    browser->checkAndDoConnectToWhat(server.url(QStringLiteral("/words")));
    ASSERT_TRUE(waitForUrl(server.url(QStringLiteral("/words"))));
    // Until a page has painted its content the window still shows the page
    // before it (same site), and the engine drops the presses it gets: wait
    // for the new page's first contentful paint.
    ASSERT_TRUE(waitFor([&] {
        return evalJs(view(), QStringLiteral("performance.getEntriesByName('first-contentful-paint').length")).toInt()
               > 0;
    }));
    // Mouse events have to go to the widget that stands in for the view when there is one, as that
    // is where the engine takes its input.
    QWidget* page = view()->focusProxy() ? view()->focusProxy() : view();
    // Starts at x = 4, inside the default body margin of 8 pixels and so left of the first letter;
    // the selection then begins with the first word.
    testsupport::dragAt(page, QPoint(4, 25), QPoint(300, 27), 12);
    // Only the beginning is compared, since how many words 300 pixels cover depends on the font of
    // the machine.
    EXPECT_TRUE(waitFor([&] { return view()->selectedText().startsWith("select"); }))
        << view()->selectedText().toStdString();
    window.reset();
    CEffectManagerNew::clearEffectManagerNew();
}

TEST_F(BrowserTest, StopEndsASlowLoadWithoutReloadingIt)
{
    openBrowser();
    browser->checkAndDoConnectToWhat(server.url(QStringLiteral("/slow")));
    // Waits until the request has reached the server, so that stopping ends a load that is really
    // under way.
    ASSERT_TRUE(waitFor([&] { return browser->isLoadingState() && server.hits("/slow") == 1; }));
    // Every head button shows its picture; reload and stop swap theirs.
    const auto picture = [](const char* name) {
        // The buttons hold their pictures in template mode. The expected picture is put into the
        // same mode, so that like is compared with like.
        return platform::ImageRendering::withMode(CImageManager::getOrCreatePubColorImage(QString::fromLatin1(name), true),
                                                  platform::ImageRendering::Mode::Template);
    };
    for (platform::Button* b : {browser->backButton(), browser->nextButton(), browser->bookButton(),
                                browser->toPdfButton(), browser->otherButton()})
        EXPECT_FALSE(b->image().isNull()) << b->objectName().toStdString();
    ASSERT_FALSE(picture("close.png").isNull());
    EXPECT_EQ(browser->flushOrStopButton()->image(), picture("close.png"));
    EXPECT_TRUE(browser->chromeBar()->isVisible());
    // The same button means stop during a load and reload otherwise, so the changed picture shows
    // that the state changed too.
    browser->flushOrStopButton()->click();
    ASSERT_TRUE(waitFor([&] { return !browser->isLoadingState(); }));
    EXPECT_EQ(browser->flushOrStopButton()->image(), picture("refresh.png"));
    EXPECT_FALSE(browser->chromeBar()->isVisible());
    testsupport::drainPosted();
    // Had the click also reloaded the page, the server would have counted a second request by now.
    EXPECT_EQ(server.hits("/slow"), 1);
}

TEST_F(BrowserTest, ABackgroundTabMovesTheSharedBarButLeavesTheLoadingState)
{
    openBrowser();
    CWebTab* selected = browser->selectedTab();
    // The new tab has no address and so does not load by itself. The first tab is selected again
    // right after, which makes this one the background tab.
    CWebTab* background = browser->addTabWithAddress(std::nullopt);
    browser->selectTab(selected);
    browser->checkAndDoConnectToWhat(server.url(QStringLiteral("/slow")));
    ASSERT_TRUE(waitFor([&] { return browser->isLoadingState() && server.hits("/slow") == 1; }));

    // Right after each progress of the background tab, the bar shows it
    // (a whole load sets it back to 0).
    QList<int> seen;
    QStringList wrong;
    CWebPage* page = background->webView()->webPage();
    // Qt calls the receivers of a signal in the order they were connected. This one is connected
    // last, so it sees the bar as the browser has just left it.
    QObject::connect(page, &QWebEnginePage::loadProgress, browser, [&](int percent) {
        seen << percent;
        // The bar counts in tenths of a percent: 45 percent must show as 450. At 100 percent it is
        // back at 0.
        const int expected = percent >= 100 ? 0 : percent * 10;
        if (browser->chromeBar()->value() != expected)
            wrong << QStringLiteral("%1%: bar %2").arg(percent).arg(browser->chromeBar()->value());
    });
    bool finished = false;
    QObject::connect(page, &QWebEnginePage::loadFinished, browser, [&] { finished = true; });
    background->webView()->load(QUrl(server.url(QStringLiteral("/second"))));
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_FALSE(seen.isEmpty());
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString();

    // Its finish leaves the selected tab loading.
    testsupport::drainPosted();
    EXPECT_EQ(browser->selectedTab(), selected);
    // The slow page is still open on the server, so the selected tab must still count as loading
    // although another tab's load has finished.
    EXPECT_TRUE(browser->isLoadingState());
    EXPECT_TRUE(browser->chromeBar()->isVisible());
    EXPECT_TRUE(selected->isLoading());
}

// The steps write down what each alert shows and then press a button, and the page puts the
// answers it got into its title, so both directions are checked.
TEST_F(BrowserTest, PageAlertConfirmAndPromptAreOurAlerts)
{
    openBrowser();
    QStringList seen;
    AlertAnswerer answers({
        [&](platform::AlertController* a) {
            // One string per alert holds its title, its message and its button titles, with bars
            // between them.
            seen << a->alertTitle() + QLatin1Char('|') + a->message() + QLatin1Char('|') + a->actionTitles().join(',');
            a->pressAction(0);
        },
        [&](platform::AlertController* a) {
            seen << a->alertTitle() + QLatin1Char('|') + a->message() + QLatin1Char('|') + a->actionTitles().join(',');
            // The confirm alert lists Cancel first, so the button is looked up by its title and
            // not by its place.
            a->pressAction(a->indexOfAction(QStringLiteral("OK")));
        },
        [&](platform::AlertController* a) {
            seen << a->alertTitle() + QLatin1Char('|') + a->message() + QLatin1Char('|') + a->actionTitles().join(',');
            ASSERT_EQ(a->textFields().size(), 1);
            seen << a->textFields().first()->text();
            // Emptying the field separates an empty answer from a cancelled one: the page would
            // show "[null]" for a cancel and shows "[]" here.
            a->textFields().first()->clear();
            a->pressAction(0);
        },
    });
    // A dialog holds up the script that opens it. The timeout lets evalJs return first, and the
    // dialogs then open in the wait below.
    evalJs(view(), QStringLiteral("setTimeout(function() { alert('hi'); var c = confirm('sure?');"
                                  " var p = prompt('name?', 'def'); document.title = c + ':[' + p + ']'; }, 0); 1"));
    ASSERT_TRUE(waitFor([&] { return view()->title() == QLatin1String("true:[]"); }));
    // Four entries for three alerts, because the prompt also records its default text. The confirm
    // has no title, and the prompt has its question as the title.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("HTML的弹出框|hi|OK"), QStringLiteral("|sure?|Cancel,OK"),
                                 QStringLiteral("name?||OK"), QStringLiteral("def")}));
}

TEST_F(BrowserTest, ADialogFloodIsOfferedToBeStopped)
{
    openBrowser();
    QStringList seen;
    auto ok = [&](platform::AlertController* a) {
        seen << a->message();
        a->pressAction(0);
    };
    // The first three alerts are answered as usual. The fourth is the browser's own question in
    // place of the page's text, and its answer stops the dialogs.
    AlertAnswerer answers({ok, ok, ok, [&](platform::AlertController* a) {
                               seen << a->message();
                               a->pressAction(a->indexOfAction(testsupport::text("webStopDialogs")));
                           }});
    // After the stop, the rest of the 50 alerts return without being shown, and the confirm gives
    // false without asking, so the title ends as "after:false".
    evalJs(view(), QStringLiteral("setTimeout(function() { for (var i = 0; i < 50; ++i) alert('n' + i);"
                                  " document.title = 'after:' + confirm('x'); }, 0); 1"));
    ASSERT_TRUE(waitFor([&] { return view()->title() == QLatin1String("after:false"); }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("n0"), QStringLiteral("n1"), QStringLiteral("n2"),
                                 testsupport::text("webDialogFlood")}));
    EXPECT_TRUE(view()->webPage()->dialogsStopped());
    EXPECT_EQ(platform::AlertController::topAlert(), nullptr);
}

// A page that waits for a dialog is in the middle of a call into the browser. Both parts take its
// view away at that moment, first by closing the tab, then by leaving the screen.
TEST_F(BrowserTest, ATabClosedOrAPopUpLeftWhileItsPageWaitsForADialog)
{
    openBrowser();
    browser->addTabButton()->click();
    browser->checkAndDoConnectToWhat(server.url(QStringLiteral("/second")));
    ASSERT_TRUE(waitForUrl(server.url(QStringLiteral("/second"))));
    // Turns null once the view is really destroyed, which is what the waits below look for.
    QPointer<IMTWebView> waiting = view();
    CWebTab* tab = browser->selectedTab();
    AlertAnswerer closeTab({[&](platform::AlertController*) { tab->removeTab(); }});
    evalJs(view(), QStringLiteral("setTimeout(function() { alert('wait'); }, 0); 1"));
    // The answerer counts as finished before its step has run, so the wait also asks for the view
    // to be gone.
    ASSERT_TRUE(waitFor([&] { return closeTab.finished() && !waiting; }));
    EXPECT_EQ(browser->tabs().size(), 1);
    EXPECT_TRUE(waitFor([] { return platform::AlertController::topAlert() == nullptr; }));

    // The pop-up browser left while its page shows a dialog.
    auto* pop = CWebViewControllerPopForRRRSSS::createWebViewControllerPopForRunScript(
        server.url(QStringLiteral("/second")));
    web->presentViewController(pop, false);
    browser = pop->browser();
    ASSERT_TRUE(waitForUrl(server.url(QStringLiteral("/second"))));
    waiting = view();
    AlertAnswerer leave({[&](platform::AlertController*) { pop->gotoBack(); }});
    // The second alert would follow as soon as the first returned. With the screen left, it must
    // neither keep the view alive nor hold the wait up.
    evalJs(view(), QStringLiteral("setTimeout(function() { alert('wait'); alert('again'); }, 0); 1"));
    ASSERT_TRUE(waitFor([&] { return leave.finished() && !waiting; }));
    EXPECT_FALSE(web->presentedViewController());
    EXPECT_EQ(leave.answered(), 1);
    // The pop-up and its browser are gone, so the member points at the browser still on screen
    // again.
    browser = web->browser();
}

TEST_F(BrowserTest, ASiteAskingWhoTheUserIsGetsTheNameAndPasswordTypedInOurAlert)
{
    BasicAuthServer site;
    // A port of 0 means that the server did not start, and the rest of the test would be
    // pointless.
    ASSERT_FALSE(site.url().endsWith(":0/private"));
    openBrowser();
    QStringList asked;
    auto answer = [&](const QString& user, const QString& password, bool sure) {
        // The texts are captured by value because the step runs long after this call has returned;
        // only the shared list is taken by reference. The second field must hide what is typed.
        return [&asked, user, password, sure](platform::AlertController* a) {
            asked << a->alertTitle() + QLatin1Char('|') + a->message();
            ASSERT_EQ(a->textFields().size(), 2);
            EXPECT_EQ(a->textFields().at(1)->echoMode(), QLineEdit::Password);
            a->textFields().at(0)->setText(user);
            a->textFields().at(1)->setText(password);
            a->pressAction(a->indexOfAction(testsupport::text(sure ? "loginButton" : "cancel")));
        };
    };
    // The server is reached over plain http, so the alert has to add its line about that below the
    // realm.
    const QString expectedAsk = testsupport::text("webSignInTitle").arg(site.authority()) + QLatin1Char('|')
        + testsupport::text("webSignInRealm").arg("Staff area") + QLatin1Char('\n')
        + testsupport::text("webSignInNotSecure");

    // The pop-up browser, cancelled: the page stays the one for strangers.
    auto* pop = CWebViewControllerPopForRRRSSS::createWebViewControllerPopForRunScript(server.url(QStringLiteral("/second")));
    web->presentViewController(pop, false);
    browser = pop->browser();
    ASSERT_TRUE(waitForUrl(server.url(QStringLiteral("/second"))));
    {
        // The block ends this answerer before the next is made; two of them running at once would
        // both react to the same alert.
        AlertAnswerer answers({answer("ann", "s3cret", false)});
        browser->checkAndDoConnectToWhat(site.url());
        ASSERT_TRUE(waitFor([&] { return view()->title() == QLatin1String("Denied"); }));
        EXPECT_EQ(asked, QStringList{expectedAsk});
        ASSERT_TRUE(waitFor([&] { return !site.tried().isEmpty(); }));
        // Only the first request without credentials arrived. The name and password were filled in
        // but cancelled, so nothing was sent.
        EXPECT_EQ(site.tried(), QStringList{"-"});
    }
    pop->gotoBack();
    ASSERT_TRUE(waitFor([&] { return !web->presentedViewController(); }));
    browser = web->browser();

    // The browser tab: a wrong password is asked again, the right one opens.
    asked.clear();
    AlertAnswerer answers({answer("ann", "wrong", true), answer("ann", "s3cret", true)});
    browser->checkAndDoConnectToWhat(site.url());
    ASSERT_TRUE(waitFor([&] { return view()->title() == QLatin1String("Welcome"); }));
    EXPECT_EQ(asked, (QStringList{expectedAsk, expectedAsk}));
    ASSERT_TRUE(waitFor([&] { return site.tried().size() >= 4; }));
    // The first entry is still the one from the pop-up. The tab then asks without credentials,
    // with the wrong password and with the right one, which makes four.
    EXPECT_EQ(site.tried(), (QStringList{"-", "-", "ann:wrong", "ann:s3cret"}));
    EXPECT_EQ(platform::AlertController::topAlert(), nullptr);

    // Nothing of it was written anywhere in the app's home.
    testsupport::drainPosted();
    // Looks into hidden files and all folders below the home too, as settings and engine data may
    // be kept there.
    QDirIterator it(platform::PlatformPaths::home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        EXPECT_FALSE(testsupport::readFile(path).contains("s3cret")) << path.toStdString();
    }
}

// Sharing and saving as a PDF both need a page, so a tab without an address must offer neither.
TEST_F(BrowserTest, ShareOffersThePageAddressOnlyWhenThereIsOne)
{
    openBrowser();
    browser->otherButton()->click();
    platform::ShareSheet* sheet = platform::ShareSheet::visibleSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->content().text, server.url(QStringLiteral("/start")));
    sheet->cancel();
    ASSERT_TRUE(waitFor([] { return !platform::ShareSheet::visibleSheet(); }));

    browser->addTabWithAddress(std::nullopt);
    EXPECT_FALSE(browser->otherButton()->isEnabled());
    EXPECT_FALSE(browser->toPdfButton()->isEnabled());
    // A disabled button passes on no clicks, so the actions are called directly here: they have to
    // check for themselves that there is an address.
    browser->otherButtonDo();
    browser->doWebToPdf();
    EXPECT_FALSE(platform::ShareSheet::visibleSheet());
    EXPECT_TRUE(browser->lastPdfPath().isEmpty());
}

TEST_F(BrowserTest, ADownloadIsDeclinedAndWritesNothing)
{
    // The type and the attachment header make the engine treat the answer as a download and not as
    // a page to show.
    server.addPage("/file.bin", WebTestServer::Page{QByteArray(4096, 'z'), "application/octet-stream",
                                                     "Content-Disposition: attachment; filename=\"payload.bin\"\r\n"});
    openBrowser();
    QWebEngineDownloadRequest::DownloadState state = QWebEngineDownloadRequest::DownloadRequested;
    QString downloadFolder;
    // The receiver is tied to the screen, so the connection ends with it, although the profile is
    // shared and lives on.
    QObject::connect(CWebPage::browserProfile(), &QWebEngineProfile::downloadRequested, web,
                     [&](QWebEngineDownloadRequest* d) {
                         // Read while the signal is being delivered. The wait below only ends if
                         // the browser has cancelled the download before this receiver is called,
                         // so the refusal must not be put off.
                         state = d->state();
                         downloadFolder = d->downloadDirectory();
                     });
    browser->checkAndDoConnectToWhat(server.url(QStringLiteral("/file.bin")));
    ASSERT_TRUE(waitFor([&] { return state != QWebEngineDownloadRequest::DownloadRequested; }));
    EXPECT_EQ(state, QWebEngineDownloadRequest::DownloadCancelled);
    testsupport::drainPosted();
    for (const QString& folder : {downloadFolder, platform::PlatformPaths::home()}) {
        QDirIterator it(folder, {QStringLiteral("payload*")}, QDir::Files, QDirIterator::Subdirectories);
        // The file name after the arrows is fetched only if the check fails, so the iterator is
        // not moved past its end when nothing was found.
        EXPECT_FALSE(it.hasNext()) << it.next().toStdString();
    }
}

TEST_F(BrowserTest, PageSavedAsPdfHoldsItsText)
{
    QByteArray paragraphs;
    // Enough lines to need more than one sheet, so the page count and the last line show that the
    // whole page is saved and not just the visible part.
    for (int i = 0; i < 120; ++i)
        paragraphs += "<p>Line " + QByteArray::number(i) + " of the long page</p>";
    server.addHtml("/long", linkPage("Long/Page", "<h1>Tarnvel marker text</h1>" + paragraphs));
    openBrowser();
    browser->checkAndDoConnectToWhat(server.url(QStringLiteral("/long")));
    ASSERT_TRUE(waitForUrl(server.url(QStringLiteral("/long"))));
    ASSERT_TRUE(waitFor([&] { return browser->selectedTab()->getTitle() == QLatin1String("Long/Page"); }));
    // The title contains a slash, which becomes an underscore in the file name.
    const QString expected = CFunction::getSaveOtherFilesPath(QStringLiteral("Long_Page.pdf"));
    // The second round saves under the same name again; it must replace the first file and not
    // fail or add another.
    for (int round = 0; round < 2; ++round) {
        // A value that no path can have, so an empty path would also end the wait and then show up
        // in the comparison.
        QString saved = QStringLiteral("-");
        // The receiver writes to a variable of this round. Connected for one delivery only, it is
        // gone before the next round, when that variable no longer exists.
        QObject::connect(browser, &CWebBrowserView::pdfSaved, web, [&](const QString& path) { saved = path; },
                         Qt::SingleShotConnection);
        browser->toPdfButton()->click();
        ASSERT_TRUE(waitFor([&] { return saved != QLatin1String("-"); }));
        ASSERT_EQ(saved, expected);
    }
    const testsupport::ProcessResult info = testsupport::run(QStringLiteral("pdfinfo"), {expected});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    // A4 in points, to the engine's rounding.
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size: +([0-9.]+) x ([0-9.]+) pts")).match(QString::fromUtf8(info.out));
    ASSERT_TRUE(size.hasMatch()) << info.out.toStdString();
    // A4 is 210 by 297 millimetres, which at 72 points to the inch is 595.28 by 841.89 points;
    // half a point either way covers the rounding.
    EXPECT_NEAR(size.captured(1).toDouble(), 595, 0.5);
    EXPECT_NEAR(size.captured(2).toDouble(), 842, 0.5);
    // The text after "Pages:", 6 characters long, up to the end of its line is the number of
    // sheets.
    const QByteArray pages = info.out.mid(info.out.indexOf("Pages:") + 6).trimmed().split('\n').value(0);
    EXPECT_GE(pages.toInt(), 2);
    const testsupport::ProcessResult text = testsupport::run(QStringLiteral("pdftotext"), {expected, QStringLiteral("-")});
    EXPECT_TRUE(text.out.contains("Tarnvel marker text"));
    EXPECT_TRUE(text.out.contains("Line 119 of the long page"));
    // Only the finished file is left in the folder.
    EXPECT_EQ(QDir(QFileInfo(expected).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Long_Page.pdf")});

    // A PDF that cannot be written says so and leaves nothing.
    bool result = true;
    bool done = false;
    // The folder does not exist, so the write must fail. The result starts as true, so that a
    // callback with false is what changes it.
    CWebToPdf::webToPdfNormal(view()->page(), QStringLiteral("/nonexistent-folder/x.pdf"), [&](bool ok) {
        result = ok;
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_FALSE(result);
}

// The selected text can go two ways, to the page that runs code or into a script file, and both
// must get the same cleaned text.
TEST_F(BrowserTest, SelectedTextRunsOrIsSavedAsAScript)
{
    QString ran;
    // Stands in for the page that runs code and keeps what it is given. The teardown clears the
    // registry, so the entry does not reach later tests.
    CScreenRegistry::pages().runCodeOnce = [&](const QString& code, CAnimationViewController*, const QString&, bool) {
        ran = code;
    };
    openBrowser();
    evalJs(view(), QStringLiteral("var r = document.createRange(); r.selectNodeContents(document.getElementById('code'));"
                                  " window.getSelection().removeAllRanges(); window.getSelection().addRange(r); 1"));
    web->showTheTextToSomeWhere();
    ASSERT_TRUE(waitFor([&] { return !ran.isEmpty(); }));
    // The page has a non-breaking space between a and b, and the text handed over has a plain one.
    EXPECT_EQ(ran, QStringLiteral("print('a b')"));

    web->doSaveTheSelectStrs();
    ASSERT_TRUE(waitFor([&] { return web->m_CopySaveText() == QStringLiteral("print('a b')"); }));
    const QString path = CFunction::getSaveGroupPath(QStringLiteral("script"), QStringLiteral("picked.py"));
    ASSERT_TRUE(testsupport::writeFile(path, "keep me"));
    web->createFileWithFullPath(path);
    // A file that already has the name is left as it was. The copied text is kept too, since the
    // next call writes it under another name.
    EXPECT_EQ(testsupport::readFile(path), QByteArray("keep me"));
    const QString fresh = CFunction::getSaveGroupPath(QStringLiteral("script"), QStringLiteral("fresh.py"));
    web->createFileWithFullPath(fresh);
    EXPECT_EQ(testsupport::readFile(fresh), QByteArray("print('a b')"));
    // Emptied once the text has been written, so the same selection is not saved again by
    // accident.
    EXPECT_TRUE(web->m_CopySaveText().isEmpty());
}

TEST_F(BrowserTest, NeitherPagesNorTheFieldReachOtherLocalFiles)
{
    // The name has a space in it, so the address typed below can carry it as %20.
    const QString inside = platform::PlatformPaths::documents() + QStringLiteral("/local page.html");
    ASSERT_TRUE(testsupport::writeFile(inside, linkPage("Local", "<p>local</p>")));
    openBrowser();
    // A page sends the tab to a file outside the app's folders: refused.
    evalJs(view(), QStringLiteral("location.href = 'file:///etc/passwd'; 1"));
    evalJs(view(), QStringLiteral("window.open('file:///etc/hostname'); 1"));
    testsupport::drainPosted();
    // The same rule is tried from three sides: a page that changes its own address, a page that
    // opens a window, and a path typed into the field.
    browser->checkAndDoConnectToWhat(QStringLiteral("/etc/passwd"));
    // Typed with a percent-encoded space: the file with a plain space.
    browser->checkAndDoConnectToWhat(QStringLiteral("file://") + QString(inside).replace(' ', QStringLiteral("%20")));
    ASSERT_TRUE(waitForUrl(QUrl::fromLocalFile(inside).toString()));
    // Every tab is looked at, because the attempt to open a window could have left a new one
    // behind.
    for (CWebTab* t : browser->tabs())
        EXPECT_FALSE(t->webView()->url().toString().contains(QLatin1String("/etc/"))) << t->webView()->url().toString().toStdString();
}

// One list goes through adding, choosing, moving, dragging and deleting. After each stage the list
// on screen and the stored one are compared, as they may differ while editing goes on.
TEST_F(BrowserTest, BookmarksAreAddedChosenAndDeleted)
{
    openBrowser();
    // The add page suggests the title of the tab as the name, so the title has to be there first.
    ASSERT_TRUE(waitFor([&] { return browser->selectedTab()->getTitle() == QLatin1String("Start"); }));
    browser->bookMark();
    auto* list = shownBookmarkList();
    ASSERT_TRUE(list);
    list->addButtonAction();
    auto* add = pageOverTheList<AddBookmarkViewController>();
    ASSERT_TRUE(add);
    EXPECT_EQ(add->nameTextField()->text(), QStringLiteral("Start"));
    add->nameTextField()->setText(QStringLiteral("Mine"));
    add->saveAction();
    // Added and stored at once.
    EXPECT_EQ(BookmarkObject::loadStored(),
              (QList<BookmarkObject>{BookmarkObject(QStringLiteral("Mine"), QUrl(server.url(QStringLiteral("/start"))))}));
    // The suggestions know the new bookmark although the test does not clear the manager: saving
    // has to bring it up to date.
    EXPECT_EQ(CUrlManager::searchUrl(QStringLiteral("127.0.0.1")), QStringList{server.url(QStringLiteral("/start"))});

    // Choosing it opens its address and closes the list.
    browser->checkAndDoConnectToWhat(server.url(QStringLiteral("/second")));
    ASSERT_TRUE(waitForUrl(server.url(QStringLiteral("/second"))));
    ASSERT_EQ(list->numberOfRowsInSection(list->m_TableView(), 0), 1);
    list->didSelectRowAtIndexPath(list->m_TableView(), {0, 0});
    ASSERT_TRUE(waitForUrl(server.url(QStringLiteral("/start"))));
    // Either way of showing the list must be gone: a presented stack or a popover.
    ASSERT_TRUE(waitFor([&] { return !window->root->presentedViewController() && !browser->bookmarkPopover(); }));

    // Moved and deleted in editing, kept only once editing is done or the
    // list is closed.
    BookmarkObject::saveStored({BookmarkObject(QStringLiteral("a"), QUrl(QStringLiteral("http://a.example/"))),
                                BookmarkObject(QStringLiteral("b"), QUrl(QStringLiteral("http://b.example/"))),
                                BookmarkObject(QStringLiteral("c"), QUrl(QStringLiteral("http://c.example/")))});
    browser->bookMark();
    list = shownBookmarkList();
    ASSERT_TRUE(list);
    const auto names = [](const QList<BookmarkObject>& l) {
        QStringList n;
        for (const BookmarkObject& b : l)
            n << b.name();
        return n.join(QString());
    };
    list->editButtonAction();
    list->m_TableView()->selectRowAtIndexPath({0, 0});
    // Three moves down by one: abc, bac, bca. The third finds the row already at the end and must
    // change nothing.
    list->moveSelectedRow(1);
    list->moveSelectedRow(1);
    list->moveSelectedRow(1);
    EXPECT_EQ(names(list->bookmarksArray()), QStringLiteral("bca"));
    // Still the old order, because editing is not done yet; the store changes with the next call.
    EXPECT_EQ(names(BookmarkObject::loadStored()), QStringLiteral("abc"));
    list->doneEditingButtonAction();
    EXPECT_EQ(names(BookmarkObject::loadStored()), QStringLiteral("bca"));
    list->editButtonAction();
    // Dragged with the mouse by its grip: the first row to the last place.
    platform::TableView* table = list->m_TableView();
    // Pending events are worked off first, so that the grip is read from the table as it stands in
    // editing mode.
    testsupport::drainPosted();
    const QPoint from = table->moveHandleRectForRowAtIndexPath({0, 0}).center();
    // A little below the centre of the last row, so that the drop counts as the last place and not
    // the one before it.
    const QPoint to = QPoint(from.x(), table->rectForRowAtIndexPath({0, 2}).center().y() + 5);
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = from + (to - from) * step / 4;
        // A move event names no button as the cause but the left one as held down, which is how Qt
        // describes a drag.
        QMouseEvent move(QEvent::MouseMove, at, table->viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &move);
    }
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, to);
    // Row b goes from the first place to the last: bca becomes cab.
    EXPECT_EQ(names(list->bookmarksArray()), QStringLiteral("cab"));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2}).text, QStringLiteral("b"));
    list->commitEditingStyle(table, 1, {0, 0});
    // The first row, c, is deleted on screen, but the store keeps bca until the list is closed,
    // and then holds ab.
    EXPECT_EQ(names(BookmarkObject::loadStored()), QStringLiteral("bca"));
    list->doneButtonAction();
    EXPECT_EQ(names(BookmarkObject::loadStored()), QStringLiteral("ab"));
}

// Runs the same steps for both kinds of device, with the stored bookmarks written anew each time,
// as the phone round deletes one.
TEST_F(BrowserTest, BookmarkListIsAPopoverAtTheButtonOnAPadAndAFullScreenStackOnAPhone)
{
    for (const auto idiom : {platform::Device::Idiom::Pad, platform::Device::Idiom::Phone}) {
        const bool pad = idiom == platform::Device::Idiom::Pad;
        SCOPED_TRACE(pad ? "pad" : "phone");
        BookmarkObject::saveStored({BookmarkObject(QStringLiteral("a"), QUrl(QStringLiteral("http://a.example/"))),
                                    BookmarkObject(QStringLiteral("b"), QUrl(QStringLiteral("http://b.example/")))});
        openBrowser(idiom);
        testsupport::tapAt(browser->bookButton());
        ViewBookmarkViewController* list = nullptr;
        ASSERT_TRUE(waitFor([&] { return (list = shownBookmarkList()) != nullptr; }));
        EXPECT_TRUE(list->isOnScreen());
        EXPECT_EQ(list->numberOfRowsInSection(list->m_TableView(), 0), 2);
        // Taken as a guarded pointer, since the test later waits for the popover to be destroyed.
        QPointer<FPPopoverController> popover = browser->bookmarkPopover();
        if (pad) {
            ASSERT_TRUE(popover);
            EXPECT_FALSE(window->root->presentedViewController());
            // Under the bookmarks button, pointing up at it, at the size the
            // list asks for.
            FPPopoverView* bubble = popover->contentView();
            EXPECT_EQ(bubble->size(), QSize(320, 416));
            EXPECT_EQ(bubble->arrowDirection(), FPPopoverView::ArrowUp);
            const QRect button(browser->bookButton()->mapTo(window->window.get(), QPoint(0, 0)),
                               browser->bookButton()->size());
            const QRect shown(bubble->mapTo(window->window.get(), QPoint(0, 0)), bubble->size());
            // The bottom of a QRect is its last row of pixels, so one more is the first row below
            // the button: the bubble touches it with no gap.
            EXPECT_EQ(shown.top(), button.bottom() + 1);
            // The arrow can only point at the button if the centre of the button lies within the
            // width of the bubble.
            EXPECT_TRUE(shown.left() <= button.center().x() && button.center().x() <= shown.right());
            EXPECT_TRUE(list->view()->isVisible());
        } else {
            EXPECT_FALSE(popover);
            EXPECT_EQ(window->root->presentedViewController(), shownBookmarkStack());
        }
        // Each row shows the bookmark picture in a colour of its own, the
        // same at every paint.
        for (int row = 0; row < 2; ++row) {
            platform::TableViewCell cell;
            // Fills a cell the way the table does, which gives the expected tint for the
            // comparison with the pixels on screen.
            list->cellForRowAtIndexPath(list->m_TableView(), {0, row}, cell);
            ASSERT_TRUE(cell.imageTint.isValid());
            const QRect image = list->m_TableView()->imageRectForRowAtIndexPath({0, row});
            ASSERT_FALSE(image.isEmpty());
            // The picture's place is given within the table's viewport, while the shot covers the
            // window, so it is moved into window coordinates.
            const QRect inWindow(list->m_TableView()->viewport()->mapTo(window->window.get(), image.topLeft()), image.size());
            const QImage shot = window->shot(QStringLiteral("bookmark-row-picture")).convertToFormat(QImage::Format_RGB32);
            int inked = 0;
            // Counts the pixels that have exactly the tint. Smoothed edges are mixed with the
            // background and do not count, so 10 full pixels are enough to show that the picture
            // is there.
            for (int y = inWindow.top(); y <= inWindow.bottom(); ++y)
                for (int x = inWindow.left(); x <= inWindow.right(); ++x)
                    inked += shot.pixelColor(x, y) == cell.imageTint;
            EXPECT_GE(inked, 10) << row;
        }

        // A deletion is kept only by "close" (phone); a touch outside the
        // popover leaves without it.
        list->editButtonAction();
        list->commitEditingStyle(list->m_TableView(), 1, {0, 0});
        if (pad) {
            // A point 5 pixels in from the corner of the layer behind the popover, away from the
            // bubble under the button at the top.
            QTest::mouseClick(popover->touchView(), Qt::LeftButton, {}, popover->touchView()->rect().bottomRight() - QPoint(5, 5));
            ASSERT_TRUE(waitFor([&] { return !popover && !browser->bookmarkPopover(); }));
            EXPECT_EQ(BookmarkObject::loadStored().size(), 2);
        } else {
            list->doneButtonAction();
            ASSERT_TRUE(waitFor([&] { return !window->root->presentedViewController(); }));
            // One of the two bookmarks is left here, while the pad still has both: closing keeps
            // the deletion, a touch outside drops it.
            EXPECT_EQ(BookmarkObject::loadStored().size(), 1);
        }
        // The list opens again after either way out.
        browser->bookMark();
        ASSERT_TRUE(shownBookmarkList());
        browser->dismissViewBookmMarkViewController(shownBookmarkList());
        ASSERT_TRUE(waitFor([&] { return !window->root->presentedViewController() && !browser->bookmarkPopover(); }));
        // The same clean-up as in the teardown, needed inside the loop because the next round
        // opens a second window.
        window.reset();
        testsupport::drainPosted();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A click into the address field shows a box only when there is something
// to suggest; the box holds just its rows and lies inside the window; on a
// phone the field has room for an address.
TEST_F(BrowserTest, AddressSuggestionsShowOnlyWhatThereIsInsideTheWindow)
{
    for (const auto idiom : {platform::Device::Idiom::Pad, platform::Device::Idiom::Phone}) {
        SCOPED_TRACE(idiom == platform::Device::Idiom::Pad ? "pad" : "phone");
        openBrowser(idiom);
        QWidget* top = window->window.get();
        QLineEdit* field = browser->urlTextField();
        QListWidget* list = browser->tableView();
        // A user sees the box where the window shows the list.
        auto boxShown = [&] {
            if (!list->isVisible())
                return false;
            const QRect r(list->mapTo(top, QPoint(0, 0)), list->size());
            // Being visible is not enough, since another widget may lie over the list. The box
            // counts as shown only if the widget found at its centre is the list or part of it.
            QWidget* hit = top->childAt(r.center());
            return hit == list || list->isAncestorOf(hit);
        };
        // The field holds the page's address, which nothing contains.
        testsupport::tapAt(field, QPoint(field->width() / 2, field->height() / 2));
        // The tap selects the whole address, so the letter typed next replaces it and does not go
        // into the middle.
        ASSERT_TRUE(waitFor([&] { return field->hasFocus() && field->selectedText() == field->text(); }));
        EXPECT_FALSE(boxShown());
        EXPECT_FALSE(browser->tableBackView()->isVisible());

        // Typed over: the built-in hosts with an "o".
        QTest::keyClick(testsupport::windowOf(field), Qt::Key_O, Qt::NoModifier);
        ASSERT_EQ(field->text(), QStringLiteral("o"));
        ASSERT_TRUE(waitFor([&] { return boxShown(); }));
        ASSERT_GT(list->count(), 1);
        // Taken in window coordinates, so that the check against the window's own area compares
        // like with like.
        const QRect box(list->mapTo(top, QPoint(0, 0)), list->size());
        EXPECT_TRUE(top->rect().contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x"
                                               << box.height();
        // No empty part under the last row (the box holds fewer rows than
        // fit in the window here).
        const QRect last = list->visualItemRect(list->item(list->count() - 1));
        EXPECT_LT(list->viewport()->height() - last.bottom(), last.height());
        // The last pixel row of the viewport is its height less 1. The last suggestion may end at
        // most 2 pixels above that, so the box is no taller than its rows.
        EXPECT_GE(last.bottom(), list->viewport()->height() - 1 - 2);

        if (idiom == platform::Device::Idiom::Phone) {
            // Room for an address of some 30 characters.
            const int room = field->width() - 40;
            // Forty pixels of the field are not counted as room for text; what is left must hold
            // 30 characters of average width.
            EXPECT_GE(room, 30 * field->fontMetrics().averageCharWidth()) << field->width();
        }
        window->shot(idiom == platform::Device::Idiom::Pad ? "web-suggestions-pad" : "web-suggestions-phone");

        // Escape closes the box and gives the field the page's address back.
        QTest::keyClick(testsupport::windowOf(field), Qt::Key_Escape, Qt::NoModifier);
        // No wait is needed here: the key is handled within the call, so the box must already be
        // gone.
        EXPECT_FALSE(boxShown());
        EXPECT_EQ(field->text(), server.url(QStringLiteral("/start")));
        window.reset();
        testsupport::drainPosted();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Each suggestion row shows its icon, standing out from the row as a mark
// does (3:1), in every built-in theme.
TEST_F(BrowserTest, AddressSuggestionRowsShowTheirIconInEveryTheme)
{
    for (const QString& record : COneColorData::builtInThemeRecords()) {
        const std::unique_ptr<COneColorData> theme = COneColorData::generalOneColorData(record);
        ASSERT_TRUE(theme);
        SCOPED_TRACE(theme->name.toStdString());
        // The theme is changed before the browser is built, so that its bars, rows and icons are
        // made in the colours of that theme.
        ASSERT_TRUE(CDoChangeTheme::changeThemeWithCOneThemeData(theme->oneThemeData.get()));
        openBrowser();
        QListWidget* list = browser->tableView();
        ASSERT_TRUE(typeOIntoTheAddressField());
        ASSERT_TRUE(waitFor([&] { return list->isVisible() && list->count() > 0; }));
        QWidget* top = window->window.get();
        const QImage shot = window->shot(QStringLiteral("web-suggestion-icon-%1").arg(theme->name)).convertToFormat(
            QImage::Format_RGB32);
        // The icon's ink, as its picture holds it.
        const QImage icon = list->item(0)->icon().pixmap(QSize(64, 64)).toImage();
        ASSERT_FALSE(icon.isNull());
        QColor ink;
        // Takes the first pixel that is fully opaque as the ink. Half-transparent edge pixels are
        // passed over, because their colour on screen is mixed with the row. Finding one makes the
        // colour valid and ends both loops.
        for (int y = 0; y < icon.height() && !ink.isValid(); ++y)
            for (int x = 0; x < icon.width() && !ink.isValid(); ++x)
                if (icon.pixelColor(x, y).alpha() == 255)
                    ink = icon.pixelColor(x, y);
        ASSERT_TRUE(ink.isValid());
        // The row shows that ink at its start, standing out from the row.
        const QRect row = list->visualItemRect(list->item(0));
        const QRect rowInWindow(list->viewport()->mapTo(top, row.topLeft()), row.size());
        // Most of a row is background, so the colour found most often in it is taken as the one
        // behind the icon.
        const QColor back = testsupport::commonestColour(shot, rowInWindow);
        EXPECT_GE(platform::ColorContrast::ratio(ink, back), 3.0) << ink.name().toStdString() << " on "
                                                                  << back.name().toStdString();
        int inked = 0;
        // A square as high as the row, at its left end, is where the icon sits. It is cut to the
        // shot so that no pixel outside the image is read.
        const QRect start = QRect(rowInWindow.topLeft(), QSize(row.height(), row.height())) & shot.rect();
        for (int y = start.top(); y <= start.bottom(); ++y)
            for (int x = start.left(); x <= start.right(); ++x)
                inked += shot.pixelColor(x, y) == ink;
        EXPECT_GE(inked, 10);
        window.reset();
        testsupport::drainPosted();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The theme is global, so the one the app begins with is set again for the tests that follow.
    CDoChangeTheme::changeToBeginTheme();
}

// A drag on the suggestion list scrolls it and ends editing (the keyboard
// goes); it chooses no row and the list stays open.
TEST_F(BrowserTest, ADragOnTheSuggestionListScrollsItEndsEditingAndChoosesNothing)
{
    QList<BookmarkObject> many;
    // Each of these addresses contains an "o" in "example.org", so all 40 match the typed letter.
    // With the built-in hosts that match, the list has more than 40 rows and is long enough to
    // scroll.
    for (int i = 0; i < 40; ++i)
        many << BookmarkObject(QStringLiteral("p%1").arg(i), QUrl(QStringLiteral("http://example.org/p%1").arg(i)));
    BookmarkObject::saveStored(many);
    CEffectManagerNew::checkAndCreateEffectManagerNew();
    openBrowser();
    QLineEdit* field = browser->urlTextField();
    QListWidget* list = browser->tableView();
    ASSERT_TRUE(typeOIntoTheAddressField());
    ASSERT_TRUE(waitFor([&] { return list->isVisible() && list->count() > 40; }));
    ASSERT_EQ(list->verticalScrollBar()->value(), 0);
    const QPoint from = list->rect().center();
    // The drag goes 100 pixels up, so the list must move by about 100; a difference of 2 is
    // allowed.
    testsupport::dragAt(list, from, from - QPoint(0, 100), 6);
    EXPECT_NEAR(list->verticalScrollBar()->value(), 100, 2);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_FALSE(field->hasFocus());
    EXPECT_TRUE(list->isVisible());
    // A chosen row would have put its address into the field and started a load, so the typed
    // letter and the unchanged page show that none was.
    EXPECT_EQ(field->text(), QStringLiteral("o"));
    EXPECT_EQ(view()->url().toString(), server.url(QStringLiteral("/start")));
    EXPECT_FALSE(browser->isLoadingState());
    window.reset();
    CEffectManagerNew::clearEffectManagerNew();
}

// Editing that ends with the address field emptied (Return on nothing, a
// drag on the suggestions) leaves the page's address in it again.
TEST_F(BrowserTest, AnAddressFieldLeftEmptyShowsThePagesAddressAgain)
{
    openBrowser();
    QLineEdit* field = browser->urlTextField();
    QListWidget* list = browser->tableView();
    // Hides the fixture's member of the same name in this test: here it is the native window that
    // gets the keys.
    QWindow* window = testsupport::windowOf(field);
    const QString address = server.url(QStringLiteral("/start"));
    for (const bool byDrag : {false, true}) {
        SCOPED_TRACE(byDrag ? "drag" : "return");
        testsupport::tapAt(field, QPoint(field->width() / 2, field->height() / 2));
        ASSERT_TRUE(waitFor([&] { return field->hasFocus() && field->selectedText() == field->text(); }));
        // The whole address is selected after the tap, so one key empties the field.
        QTest::keyClick(window, Qt::Key_Backspace);
        ASSERT_TRUE(field->text().isEmpty());
        if (byDrag) {
            // An empty text matches every suggestion, so the list opens with the built-in hosts
            // and has a first row to drag.
            ASSERT_TRUE(waitFor([&] { return list->isVisible(); }));
            const QPoint from = list->visualItemRect(list->item(0)).center();
            testsupport::dragAt(list->viewport(), from, from + QPoint(0, 40), 4);
        } else {
            QTest::keyClick(window, Qt::Key_Return);
        }
        EXPECT_FALSE(field->hasFocus());
        EXPECT_EQ(field->text(), address);
        EXPECT_EQ(view()->url().toString(), address);
        browser->clickOnTheClickView();
    }
}

// The pop-up browser gets its content in two ways, from an address and from HTML text, and has to
// end its load when it is left.
TEST_F(BrowserTest, PopUpBrowserOpensAddressesAndHtmlAndStopsWhenLeft)
{
    // The helper finds the screen to open through the registry, so the test registers the real
    // pop-up browser there before calling it.
    CScreenRegistry::pages().webViewPop = [](const QString& url) -> platform::ViewController* {
        return CWebViewControllerPopForRRRSSS::createWebViewControllerPopForRunScript(url);
    };
    window = std::make_unique<testsupport::ScreenWindow>(platform::Device::Idiom::Phone);
    CUseOpForPubFuncs::showWebViewPopController(window->root, server.url(QStringLiteral("/slow")));
    auto* pop = qobject_cast<CWebViewControllerPopForRRRSSS*>(window->root->presentedViewController());
    ASSERT_TRUE(pop);
    browser = pop->browser();
    ASSERT_TRUE(waitFor([&] { return browser->isLoadingState() && server.hits("/slow") == 1; }));
    // The page may outlive the screen for a moment. The wait below accepts both outcomes: the page
    // is gone, or it can no longer show dialogs.
    QPointer<CWebPage> page = view()->webPage();
    pop->gotoBack();
    ASSERT_TRUE(waitFor([&] { return !window->root->presentedViewController(); }));
    ASSERT_TRUE(waitFor([&] { return !page || page->dialogsStopped(); }));
    // The browser belonged to the screen that was just left, so the pointer is not kept.
    browser = nullptr;

    // HTML text without a path resolves against the local host.
    auto* html = CWebViewControllerPopForRRRSSS::createWebViewControllerPopWithHtmlText(
        QStringLiteral("<a id='l' href='/second'>x</a>"), QString());
    window->root->presentViewController(html, false);
    browser = html->browser();
    // Before the load begins the tab can be idle with no address yet, so being idle is not enough
    // to show that the page is there.
    ASSERT_TRUE(waitFor([&] { return !browser->selectedTab()->isLoading() && !view()->url().isEmpty(); }));
    // The link has only a path, so it takes the host from the base address. That base has no port,
    // which sets it apart from the test server.
    EXPECT_EQ(evalJs(view(), QStringLiteral("document.getElementById('l').href")).toString(),
              QStringLiteral("http://127.0.0.1/second"));
    EXPECT_TRUE(browser->urlTextField()->text().startsWith(QStringLiteral("http://127.0.0.1")));
}

} // namespace
