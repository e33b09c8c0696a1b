/*
 * Tells whether an X display draws OpenGL in hardware or in software by putting one GLX question
 * to the server. ofApp() takes the display's name from the running Qt application and hands it to
 * onDisplay(), whose answer it keeps for the rest of the process.
 */
#include "platform/widgets/OpenGLProbe.h"

#include <QGuiApplication>

#include <GL/glx.h>
#include <GL/glxext.h>
#include <X11/Xlib.h>

#include <cstring>
#include <mutex>

namespace platform {

namespace {

bool hasExtension(const char* list, const char* name)
{
    const size_t length = std::strlen(name);
    for (const char* p = list; p && *p;) {
        // Compares whole words between spaces, because a substring search would also accept a
        // longer name: "GLX_EXT_a" (9 characters) must not match "GLX_EXT_ab" (10).
        const char* end = std::strchr(p, ' ');
        const size_t n = end ? size_t(end - p) : std::strlen(p);
        if (n == length && std::strncmp(p, name, n) == 0)
            return true;
        p = end ? end + 1 : nullptr;
    }
    return false;
}

// The name of the X display the app's windows are on; empty elsewhere.
QByteArray appDisplay()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    return display ? QByteArray(DisplayString(display)) : QByteArray();
}

} // namespace

OpenGLProbe::Renderer OpenGLProbe::onDisplay(const QByteArray& display)
{
    if (display.isEmpty())
        return Renderer::Unknown;
    Display* dpy = XOpenDisplay(display.constData());
    if (!dpy)
        return Renderer::Unknown;
    Renderer renderer = Renderer::Unknown;
    const int screen = DefaultScreen(dpy);
    int errorBase = 0;
    int eventBase = 0;
    if (!glXQueryExtension(dpy, &errorBase, &eventBase)) {
        renderer = Renderer::Missing;
    } else if (hasExtension(glXQueryExtensionsString(dpy, screen), "GLX_MESA_query_renderer")) {
        auto query = reinterpret_cast<PFNGLXQUERYRENDERERINTEGERMESAPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXQueryRendererIntegerMESA")));
        unsigned int accelerated = 0;
        // A missing entry point or a failed query leaves the answer Unknown, so the initial 0 is
        // not taken for Software.
        if (query && query(dpy, screen, 0, GLX_RENDERER_ACCELERATED_MESA, &accelerated))
            renderer = accelerated ? Renderer::Hardware : Renderer::Software;
    }
    XCloseDisplay(dpy);
    return renderer;
}

OpenGLProbe::Renderer OpenGLProbe::ofApp()
{
    static std::once_flag once;
    static Renderer renderer = Renderer::Unknown;
    // Concurrent first callers wait here until the answer is stored, so the plain static is read
    // only after it was written.
    std::call_once(once, [] { renderer = onDisplay(appDisplay()); });
    return renderer;
}

} // namespace platform
