// The entry point of the readers' module (libtarnvel_readers.so), which the
// app loads when one of the readers' pages is first opened.
#include "readers/screens/CReadersScreens.h"

// The web engine's own set-up of the OpenGL context its views share with the
// app (exported by QtWebEngineCore; what QtWebEngineQuick::initialize calls).
namespace QtWebEngineCore {
void initialize();
}

extern "C" __attribute__((visibility("default"))) void
tarnvel_readers_register(CScreenRegistry::Pages* pages, std::function<platform::ViewController*()>* webTab)
{
    // No GL context is made at start: the web views get theirs here, before
    // the first of them.
    QtWebEngineCore::initialize();
    CReadersScreens::registerInto(*pages, *webTab);
}
