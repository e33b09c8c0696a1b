/*
 * Hosts the browser body in the main content view and passes layout, skin and language changes on
 * to it. Saving selected text takes two steps: the text waits in m_SaveText while the file picker
 * is open, then createFileWithFullPath writes it and opens the editor. The two static helpers keep
 * no state, so another screen can use them with its own delegate and its own waiting text.
 */
#include "readers/screens/CWebViewController.h"

#include "appearance/CEffectManager.h"
#include "appearance/CNotifyController.h"
#include "appearance/CReInterface.h"
#include "appearance/HSCButton.h"
#include "files/engine/CFileOperation.h"
#include "files/screens/CFileOperationNotice.h"
#include "files/screens/GIAccordionViewControllerForCreateFile.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "readers/screens/CWebBrowserView.h"

CWebViewController::CWebViewController(QObject* parent)
    : CBaseMainController(CFunction::changeNibName(QStringLiteral("CWebViewController")), parent)
{
}

CWebViewController* CWebViewController::createWebViewController()
{
    auto* c = new CWebViewController;
    CControllerManager::setWebViewController(c);
    return c;
}

void CWebViewController::viewDidLoad()
{
    CBaseMainController::viewDidLoad();
    // Null until this point, which is why the other methods check it: layout, skin and language
    // calls may come earlier.
    m_Browser = new CWebBrowserView(this, m_ContentViewForAllInterface());
    m_Browser->setSelectionHandlers(
        [this](const QString& text) { CUseOpForPubFuncs::showTheTextToSomeWhere(text, this, QString()); },
        [this](const QString& text) {
            // Stored before the picker opens, because the picker hands back only a path. A new
            // selection replaces one still waiting.
            m_SaveText = text;
            saveTextAsScript(this, this);
        });
    m_Browser->setOnTabSwitched([this] {
        if (CGlobals::getGlobals()->getIsNeedTopButton() && m_IsShowButton && HSCButton::getHscButtonOnly())
            HSCButton::getHscButton(view(), this);
    });
    m_Browser->show();
    // The browser has just been made, so it gets its texts here, along with the screen's title,
    // before the first page is asked for.
    changeLanguage();
    m_Browser->openSoon(CWebBrowserView::startAddress());
}

void CWebViewController::viewWillLayoutSubviews()
{
    CBaseMainController::viewWillLayoutSubviews();
    if (m_Browser)
        m_Browser->setGeometry(m_ContentViewForAllInterface()->rect());
}

void CWebViewController::changeTextColor()
{
    CBaseMainController::changeTextColor();
    CReInterface::changeNavigationBarTitleNormal(CLanguageManager::getGlobalValueByKey(QStringLiteral("netWork")),
                                                 m_NavigationItem());
    if (m_Browser)
        m_Browser->changeTextColor();
}

void CWebViewController::changeLanguage()
{
    CBaseMainController::changeLanguage();
    CReInterface::changeNavigationBarTitleNormal(CLanguageManager::getGlobalValueByKey(QStringLiteral("netWork")),
                                                 m_NavigationItem());
    if (m_Browser)
        m_Browser->changeLanguage();
}

void CWebViewController::showTheTextToSomeWhere()
{
    if (m_Browser)
        m_Browser->showTheTextToSomeWhere();
}

void CWebViewController::doSaveTheSelectStrs()
{
    if (m_Browser)
        m_Browser->doSaveTheSelectStrs();
}

void CWebViewController::saveTextAsScript(CAnimationViewController* over,
                                          GIAccordionViewControllerForCreateFileDelegate* delegate)
{
    // The picker gets no text, only the folder and the delegate; the caller has to keep the text
    // until its createFileWithFullPath is called with the chosen path.
    CEffectManager::presentViewControllerEffect(GIAccordionViewControllerForCreateFile::createAccordionViewControllerForCreateFile(
                                                    CFunction::getSaveGroupPath(QStringLiteral("script")), delegate),
                                                over);
}

bool CWebViewController::writeScript(const QString& fullPath, const QString& text, platform::ViewController* over)
{
    // The text is stored as UTF-8 without a byte order mark.
    const CFileOperation::Result written = CFileOperation::writeNewFile(fullPath, text.toUtf8());
    if (!written.ok()) {
        // The user is told here, so callers need only the result to decide whether to keep their
        // text. The editor opens only for a file that was written.
        CNotifyController::notify(CFileOperationNotice::noticeText(written));
        return false;
    }
    CUseOpForPubFuncs::showEditFileController(true, fullPath, over);
    return true;
}

void CWebViewController::createFileWithFullPath(const QString& fullPath)
{
    // Nothing is waiting, for instance when called again after a successful save; no empty file is
    // made.
    if (m_SaveText.isEmpty())
        return;
    // Cleared only on success: after a failed write, such as a name already taken, the text still
    // waits and can be saved under another path.
    if (writeScript(fullPath, m_SaveText, this))
        m_SaveText.clear();
}
