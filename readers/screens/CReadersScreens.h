#pragma once
#include "foundation/shell/CScreenRegistry.h"

#include <functional>

namespace platform {
class ViewController;
}

// What the readers give the app: the PDF and CHM readers, the pop-up
// browsers and the browser tab's screen.
class CReadersScreens {
public:
    // Fills the readers' entries of `pages` (pdfReader, chmReader,
    // webViewPop, webViewPopHtml) and `webTab`, the maker of the browser
    // tab's screen.
    static void registerInto(CScreenRegistry::Pages& pages, std::function<platform::ViewController*()>& webTab);
};
