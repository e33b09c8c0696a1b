/*
 * Fills the app's page registry with makers of the readers' screens. Registering only stores the
 * functions: a screen is made when its maker is called, with the path, address or HTML text passed
 * then. The lambdas capture nothing, so they stay callable after registerInto returns.
 */
#include "readers/screens/CReadersScreens.h"

#include "readers/screens/CHMBrowserController.h"
#include "readers/screens/CWebViewController.h"
#include "readers/screens/CWebViewControllerPopForRRRSSS.h"
#include "readers/screens/MyURLSchemeHandler.h"
#include "readers/screens/ReaderViewController.h"

void CReadersScreens::registerInto(CScreenRegistry::Pages& pages, std::function<platform::ViewController*()>& webTab)
{
    // The help files' pages come through a scheme of their own, known to
    // the engine before its first page.
    MyURLSchemeHandler::registerScheme();
    webTab = [] { return CWebViewController::createWebViewController(); };
    pages.pdfReader = [](const QString& fullPath) -> platform::ViewController* {
        return ReaderViewController::createReader(fullPath);
    };
    pages.chmReader = [](const QString& fullPath) -> platform::ViewController* {
        return CHMBrowserController::createHMBrowserController(fullPath);
    };
    // Both pop-up makers build the same class; this one is given an address, the next one HTML
    // text and a local path.
    pages.webViewPop = [](const QString& url) -> platform::ViewController* {
        return CWebViewControllerPopForRRRSSS::createWebViewControllerPopForRunScript(url);
    };
    pages.webViewPopHtml = [](const QString& htmlText, const QString& localPath) -> platform::ViewController* {
        return CWebViewControllerPopForRRRSSS::createWebViewControllerPopWithHtmlText(htmlText, localPath);
    };
}
