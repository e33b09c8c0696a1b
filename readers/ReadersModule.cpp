// The entry point of the readers' module (libtarnvel_readers.so), which the
// app loads when one of the readers' pages is first opened.
#include "readers/screens/CReadersScreens.h"

#include "platform/widgets/OpenGLProbe.h"
#include "readers/screens/CWebPage.h"
#include "readers/screens/WebGraphics.h"

#include <utility>

namespace {

// Before the first web view (the browser tab, a pop-up browser, the CHM
// reader), not for a PDF. The way in asked the probe on a worker already.
void readyWebEngine()
{
    using Renderer = platform::OpenGLProbe::Renderer;
    const Renderer renderer = platform::OpenGLProbe::ofApp();
    WebGraphics::ready(renderer == Renderer::Software || renderer == Renderer::Missing);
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
    pages->startWebEngine = [] {
        readyWebEngine();
        CWebPage::browserProfile();
    };
}
