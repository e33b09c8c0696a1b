/*
 * Adds handling of selected text to the pop-up browser. One handler passes the text straight on;
 * the other keeps it in m_CopySaveText and starts a save, which ends when createFileWithFullPath
 * receives the path to write.
 */
#include "readers/screens/CWebViewControllerPopForRRRSSS.h"

#include "foundation/shell/CUseOpForPubFuncs.h"
#include "readers/screens/CWebBrowserView.h"
#include "readers/screens/CWebViewController.h"

CWebViewControllerPopForRRRSSS::CWebViewControllerPopForRRRSSS(QObject* parent) : CWebViewControllerPop(parent)
{
}

CWebViewControllerPopForRRRSSS* CWebViewControllerPopForRRRSSS::createWebViewControllerPopForRunScript(const QString& url)
{
    auto* c = new CWebViewControllerPopForRRRSSS;
    c->m_UrlString = url;
    return c;
}

CWebViewControllerPopForRRRSSS* CWebViewControllerPopForRRRSSS::createWebViewControllerPopWithHtmlText(
    const QString& htmlText, const QString& localPath)
{
    auto* c = new CWebViewControllerPopForRRRSSS;
    c->m_HtmlText = htmlText;
    // The default applies to a null path only. It starts with "http", so the base class makes it a
    // URL and not a file path.
    c->m_UrlForHtmlText = localPath.isNull() ? QStringLiteral("http://127.0.0.1") : localPath;
    return c;
}

void CWebViewControllerPopForRRRSSS::viewDidLoad()
{
    // Must come first: it creates m_Browser, which is used below without a check.
    CWebViewControllerPop::viewDidLoad();
    m_Browser->setSelectionHandlers(
        [this](const QString& text) { CUseOpForPubFuncs::showTheTextToSomeWhere(text, this, QString()); },
        [this](const QString& text) {
            m_CopySaveText = text;
            CWebViewController::saveTextAsScript(this, this);
        });
}

void CWebViewControllerPopForRRRSSS::showTheTextToSomeWhere()
{
    if (m_Browser)
        m_Browser->showTheTextToSomeWhere();
}

void CWebViewControllerPopForRRRSSS::doSaveTheSelectStrs()
{
    if (m_Browser)
        m_Browser->doSaveTheSelectStrs();
}

void CWebViewControllerPopForRRRSSS::createFileWithFullPath(const QString& fullPath)
{
    if (m_CopySaveText.isEmpty())
        return;
    // The text is dropped only after a successful write, so a failed one can be tried again with
    // another path.
    if (CWebViewController::writeScript(fullPath, m_CopySaveText, this))
        m_CopySaveText.clear();
}
