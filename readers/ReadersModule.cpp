// The entry point of the readers' module (libtarnvel_readers.so), which the
// app loads when one of the readers' pages is first opened.
#include "readers/screens/CReadersScreens.h"

#include <utility>

// The web engine's own set-up of the OpenGL context its views share with the
// app (exported by QtWebEngineCore; what QtWebEngineQuick::initialize calls).
namespace QtWebEngineCore {
void initialize();
}

namespace {

// Making the context loads the GL driver, which takes long: done before the
// first web view (the browser tab, a pop-up browser, the CHM reader), not
// for a PDF.
void readyWebEngine()
{
    static bool ready = false;
    if (!ready) {
        ready = true;
        QtWebEngineCore::initialize();
    }
}

template <class... Args>
void withWebEngine(std::function<platform::ViewController*(Args...)>& make)
{
    if (!make)
        return;
    make = [inner = std::move(make)](Args... args) {
        readyWebEngine();
        return inner(args...);
    };
}

} // namespace

extern "C" __attribute__((visibility("default"))) void
tarnvel_readers_register(CScreenRegistry::Pages* pages, std::function<platform::ViewController*()>* webTab)
{
    CReadersScreens::registerInto(*pages, *webTab);
    withWebEngine(*webTab);
    withWebEngine(pages->chmReader);
    withWebEngine(pages->webViewPop);
    withWebEngine(pages->webViewPopHtml);
}
