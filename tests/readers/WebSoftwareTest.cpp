// Web views where the only OpenGL is a software renderer: they draw through
// Qt Quick's software scene graph, so pages show and scripts run while the
// window keeps its raster backing store. A process of its own: the choice
// holds for every web view of a process.
#include "platform/core/PlatformPaths.h"
#include "readers/screens/IMTWebView.h"
#include "readers/screens/WebGraphics.h"
#include "tests/readers/WebEval.h"
#include "tests/support/ScreenWindow.h"

#include <QImage>
#include <QOpenGLContext>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

// Qt's shared GL context (exported by QtGui, declared in a private header).
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

TEST(WebSoftware, PagesShowAndTheWindowStaysRaster)
{
    // As in the app, which makes no shared GL context for its start (the
    // test program makes one as it starts).
    qt_gl_set_global_share_context(nullptr);
    WebGraphics::ready(true);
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

} // namespace
