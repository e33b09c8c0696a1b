/*
 * Shows a web browser view as a screen of its own. The caller fills in an address, or HTML text
 * with its base, before the view loads. viewDidLoad then builds the browser and uses one of the
 * two, the address winning when both are set.
 */
#include "readers/screens/CWebViewControllerPop.h"

#include "foundation/ui/CFunction.h"
#include "platform/widgets/Button.h"
#include "readers/screens/CWebBrowserView.h"
#include "readers/screens/CWebPage.h"
#include "readers/screens/IMTWebView.h"
#include "readers/screens/CWebTab.h"


CWebViewControllerPop::CWebViewControllerPop(QObject* parent)
    : CBaseViewControllerForAdShow(CFunction::changeNibName(QStringLiteral("CWebViewControllerPop")), parent)
{
}

CWebViewControllerPop* CWebViewControllerPop::createWebViewControllerPop(const QString& url)
{
    auto* c = new CWebViewControllerPop;
    c->m_UrlString = url;
    return c;
}

void CWebViewControllerPop::viewDidLoad()
{
    CBaseViewControllerForAdShow::viewDidLoad();
    m_Browser = new CWebBrowserView(this, m_ContentViewForAllInterface());
    m_Browser->addTabButton()->setTitle(QStringLiteral("＋"));
    m_Browser->show();
    if (!m_UrlString.isEmpty()) {
        // As the browser tab's first page: its contents and its load each
        // in a turn of their own after the browser's widgets.
        m_Browser->openSoon(m_UrlString);
    } else if (!m_HtmlText.isEmpty()) {
        m_Browser->showAddress(m_UrlForHtmlText);
        const QUrl base = m_UrlForHtmlText.startsWith(QLatin1String("http"))
                              ? QUrl(m_UrlForHtmlText)
                              : QUrl::fromLocalFile(m_UrlForHtmlText);
        if (IMTWebView* view = m_Browser->selectedWebView())
            view->webPage()->showHtml(m_HtmlText, base);
    }
}

void CWebViewControllerPop::viewWillLayoutSubviews()
{
    CBaseViewControllerForAdShow::viewWillLayoutSubviews();
    // m_Browser is null until viewDidLoad has run, and again once the widget is deleted, since a
    // QPointer clears itself.
    if (m_Browser)
        m_Browser->setGeometry(m_ContentViewForAllInterface()->rect());
}

void CWebViewControllerPop::gotoBackDoSomething()
{
    CBaseViewControllerForAdShow::gotoBackDoSomething();
    stopAllTabs();
}

void CWebViewControllerPop::stopAllTabs()
{
    if (m_Browser)
        m_Browser->stopAllTabs();
}
