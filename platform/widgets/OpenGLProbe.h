#pragma once
#include <QByteArray>

namespace platform {

// What draws OpenGL on an X server, asked without making a context (the
// GLX_MESA_query_renderer query). It loads the GL driver: ask it on a
// worker, before a part of the app that draws through OpenGL first needs it.
class OpenGLProbe {
public:
    enum class Renderer {
        Unknown,  // no answer: not X11, no display, or a driver without the query
        Missing,  // the X server has no GLX
        Software, // a renderer on the processor (llvmpipe, softpipe)
        Hardware,
    };

    // The renderer of X display `display` (its name, as in DISPLAY); any
    // thread, over a connection of its own.
    static Renderer onDisplay(const QByteArray& display);
    // The renderer of the app's own display, asked once (later calls give
    // the first answer); Unknown where the app is not on X11. Any thread,
    // once the application object exists.
    static Renderer ofApp();
};

} // namespace platform
