// Web views where the only OpenGL is a software renderer: they draw through
// Qt Quick's software scene graph, so pages show and scripts run while the
// window keeps its raster backing store. A process of its own: the choice
// holds for every web view of a process.
#include "appearance/CSkinManager.h"
#include "platform/core/ColorContrast.h"
#include "platform/core/PlatformPaths.h"
#include "readers/engine/CHMDocument.h"
#include "readers/screens/CHMBrowserController.h"
#include "readers/screens/IMTWebView.h"
#include "readers/screens/MyURLSchemeHandler.h"
#include "readers/screens/WebGraphics.h"
#include "tests/readers/ChmFixture.h"
#include "tests/readers/WebEval.h"
#include "tests/readers/WebTestServer.h"
#include "tests/support/ScreenWindow.h"

#include <QImage>
#include <QTemporaryDir>
#include <QOpenGLContext>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

// Qt's shared GL context (exported by QtGui, declared in a private header).
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

// As in the app, which makes no shared GL context for its start (the test
// program makes one as it starts) and registers the help files' scheme
// before the engine starts, whichever test runs first.
void startAsTheApp()
{
    qt_gl_set_global_share_context(nullptr);
    MyURLSchemeHandler::registerScheme();
    WebGraphics::ready(true);
}

// A dark theme for the length of a test.
struct DarkTheme {
    DarkTheme() { CSkinManager::getSkinManager()->changeBackColor(ground, false); }
    ~DarkTheme() { CSkinManager::getSkinManager()->changeBackColor(before, false); }
    const QColor before = CSkinManager::getSkinManager()->backColor();
    const QColor ground{24, 26, 30};
};

// A page and the colour the view shows beside its text.
struct GroundCase {
    const char* page;
    QColor ground;
};

TEST(WebSoftware, PagesShowAndTheWindowStaysRaster)
{
    startAsTheApp();
    ASSERT_TRUE(WebGraphics::drawsInSoftware());
    testsupport::ScreenWindow window(platform::Device::Idiom::Pad);
    auto* view = new IMTWebView(window.view());
    view->setGeometry(window.view()->rect());
    view->show();
    bool loaded = false;
    QObject::connect(view, &QWebEngineView::loadFinished, view, [&](bool ok) { loaded = ok; });
    const QString page = platform::PlatformPaths::documents() + QStringLiteral("/blue.html");
    testsupport::writeFile(page, "<body style='margin:0;background:#0000ff'></body>");
    view->load(QUrl::fromLocalFile(page));
    ASSERT_TRUE(testsupport::waitFor([&] { return loaded; }));
    // The page's own script turns it red; the window's picture shows it.
    testsupport::evalJs(view, QStringLiteral("document.body.style.background = '#ff0000'"));
    const QPoint centre = view->mapTo(window.window.get(), view->rect().center());
    EXPECT_TRUE(testsupport::waitFor([&] {
        return window.window->grab().toImage().pixelColor(centre) == QColor(255, 0, 0);
    }));
    ASSERT_TRUE(window.window->windowHandle());
    EXPECT_EQ(window.window->windowHandle()->surfaceType(), QSurface::RasterSurface);
}

// In a dark theme the view shows the theme's background while a page has
// drawn nothing (the answer held back), and behind a page whose text reads
// on it; a page with a background of its own shows it; a page with neither
// whose text is dark (plain text) gets white behind it.
TEST(WebSoftware, ThePageGroundIsTheThemesUnlessThePageWouldNotRead)
{
    startAsTheApp();
    ASSERT_TRUE(WebGraphics::drawsInSoftware());
    const DarkTheme theme;
    const QColor dark = theme.ground;
    testsupport::WebTestServer server;
    testsupport::WebTestServer::Page held{QByteArray(), "text/html", {}, true};
    server.addPage("/held", held);
    testsupport::WebTestServer::Page plain{QByteArray("just text\n"), "text/plain; charset=utf-8", {}, false};
    server.addPage("/plain", plain);
    server.addHtml("/own", "<body style='margin:0;background:#204060'>own</body>");
    server.addHtml("/light", "<body style='margin:0;color:#e0e0e0'>light text</body>");
    testsupport::ScreenWindow window(platform::Device::Idiom::Pad);
    auto* view = new IMTWebView(window.view());
    view->setGeometry(window.view()->rect());
    view->show();
    // A corner far from any text.
    const QPoint corner = view->mapTo(window.window.get(), QPoint(view->width() - 20, view->height() - 20));
    auto shows = [&](const QColor& colour) {
        return testsupport::waitFor([&] { return window.window->grab().toImage().pixelColor(corner) == colour; });
    };
    const GroundCase cases[] = {
        {"/held", dark},
        {"/plain", Qt::white},
        {"/own", QColor(0x20, 0x40, 0x60)},
        {"/light", dark},
        {"/plain", Qt::white},
    };
    for (const GroundCase& c : cases) {
        SCOPED_TRACE(c.page);
        bool finished = false;
        const QMetaObject::Connection done =
            QObject::connect(view, &QWebEngineView::loadFinished, view, [&] { finished = true; });
        view->load(QUrl(server.url(QString::fromLatin1(c.page))));
        if (QByteArray(c.page) == "/held") {
            // Under way: the request is answered with headers only.
            ASSERT_TRUE(testsupport::waitFor([&] { return server.hits("/held") == 1; }));
        } else {
            ASSERT_TRUE(testsupport::waitFor([&] { return finished; }));
        }
        EXPECT_TRUE(shows(c.ground)) << window.window->grab().toImage().pixelColor(corner).name().toStdString();
        QObject::disconnect(done);
        if (QByteArray(c.page) == "/held") {
            EXPECT_FALSE(finished);
            view->stop();
        }
    }
    server.release();
}

// The CHM reader's view in a dark theme, as the web tab's: the theme's
// background behind a page of the file whose text reads on it, the page's
// own background where it has one, white behind a page of dark text.
TEST(WebSoftware, TheHelpReadersGroundIsTheThemesUnlessThePageWouldNotRead)
{
    startAsTheApp();
    ASSERT_TRUE(WebGraphics::drawsInSoftware());
    const DarkTheme theme;
    const QColor dark = theme.ground;
    QTemporaryDir dir;
    chmfixture::Project project;
    project.home = QStringLiteral("light.htm");
    project.files = {
        {QStringLiteral("light.htm"), "<html><body style='margin:0;color:#e0e0e0'>light text</body></html>"},
        {QStringLiteral("own.htm"), "<html><body style='margin:0;background:#204060'>own</body></html>"},
        {QStringLiteral("plain.htm"), "<html><body style='margin:0'>dark text</body></html>"},
    };
    const QString path = chmfixture::build(dir.path(), QStringLiteral("ground.chm"), project);
    ASSERT_FALSE(path.isEmpty());
    {
        testsupport::ScreenWindow window(platform::Device::Idiom::Pad);
        CHMBrowserController* reader = window.present(CHMBrowserController::createHMBrowserController(path));
        IMTWebView* view = reader->webView();
        ASSERT_TRUE(view);
        // Far from the text, clear of the bars and the floating button.
        const QPoint corner = view->mapTo(window.window.get(), QPoint(20, view->height() / 2));
        const GroundCase cases[] = {
            {"light.htm", dark},
            {"plain.htm", Qt::white},
            {"own.htm", QColor(0x20, 0x40, 0x60)},
            {"light.htm", dark},
        };
        for (const GroundCase& c : cases) {
            SCOPED_TRACE(c.page);
            reader->loadPath(QString::fromLatin1(c.page));
            ASSERT_TRUE(testsupport::waitFor([&] {
                return view->url().path().endsWith(QString::fromLatin1(c.page)) && testsupport::showsLoadedPage(view);
            }));
            EXPECT_TRUE(testsupport::waitFor([&] { return window.window->grab().toImage().pixelColor(corner) == c.ground; }))
                << window.window->grab().toImage().pixelColor(corner).name().toStdString();
        }
        window.shot(QStringLiteral("chm-reader-dark"));
    }
    CHMDocument::CloseDocument();
}

} // namespace
