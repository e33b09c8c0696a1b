#include "readers/screens/WebGraphics.h"

#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSGRendererInterface>

// The web engine's own set-up of the OpenGL context its views share with the
// app (exported by QtWebEngineCore; what QtWebEngineQuick::initialize calls).
namespace QtWebEngineCore {
void initialize();
}

namespace {

QLoggingCategory::CategoryFilter s_PreviousFilter = nullptr;

void quietEngineStart(QLoggingCategory* category)
{
    if (s_PreviousFilter)
        s_PreviousFilter(category);
    if (qstrcmp(category->categoryName(), "qt.webenginecontext") == 0) {
        category->setEnabled(QtInfoMsg, false);
        category->setEnabled(QtDebugMsg, false);
    }
}

} // namespace

void WebGraphics::ready(bool softwareOnly)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The engine reads the scene graph's choice as it starts: without an
    // OpenGL one it turns its GPU off.
    if (softwareOnly) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // The engine's account of its start (on by default) reads the
        // format of the shared GL context, which is not made here.
        s_PreviousFilter = QLoggingCategory::installFilter(quietEngineStart);
        // As it starts, the engine asks whether GL may be used on several
        // threads; on X11 Qt answers by making a GL context (and loading the
        // driver) unless told not to check.
        if (qEnvironmentVariableIsEmpty("QT_OPENGL_NO_SANITY_CHECK"))
            qputenv("QT_OPENGL_NO_SANITY_CHECK", "1");
    }
    // Making the context loads the GL driver, which takes long: done here,
    // before the first web view, not with the app's start.
    if (!drawsInSoftware())
        QtWebEngineCore::initialize();
}

bool WebGraphics::drawsInSoftware()
{
    // The scene graph's backend, which the choice of API sets: the API that
    // Qt reports stays OpenGL meanwhile.
    return QQuickWindow::sceneGraphBackend() == QLatin1String("software");
}
