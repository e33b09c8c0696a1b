/*
 * Shows a folder's files and sends a tapped item to the editor, a web view or the inherited
 * opening route. The factory makes each browser, stores its options, loads its folder and records
 * it in one global pointer. Opening a subfolder goes through the same factory, so the newest page
 * replaces the recorded one. The left bar item is set after the base class's own work, both at
 * load and on a language change.
 */
#include "files/screens/GIAccordionViewController2.h"

#include "appearance/CEffectManager.h"
#include "appearance/CReInterface.h"
#include "files/screens/COpenFile.h"
#include "files/screens/GITreeNodeBase.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/TableView.h"

#include <QPointer>

namespace {
// A QPointer turns null when its object dies, so it never dangles. It owns nothing.
QPointer<GIAccordionViewController2> g_LastBrowser;
}

// Returns null before the first browser is made and after one is destroyed, so callers must check
// the result.
GIAccordionViewController2* GIAccordionViewController2::getAccordionViewController2()
{
    return g_LastBrowser;
}

GIAccordionViewController2* GIAccordionViewController2::createAccordionViewController2(
    const QString& fullPath, bool andIsEdit, bool andIsEditText, const QString& scrollToFileName)
{
    auto* screen =
        new GIAccordionViewController2(CFunction::changeNibName(QStringLiteral("GIAccordionViewController")));
    // The options go in before initIvars, so the folder setup it starts already finds them in
    // place.
    screen->m_State.setShowsOperations(andIsEdit);
    screen->m_State.setEditsText(andIsEditText);
    screen->m_State.setScrollToName(scrollToFileName);
    screen->initIvars(fullPath);
    g_LastBrowser = screen;
    return screen;
}

GIAccordionViewController2::GIAccordionViewController2(const QString& nibName, QObject* parent)
    : GIAccordionViewController(nibName, parent)
{
    m_IsShowButton = false;
    m_IsAddGestureForClose = false;
    m_IsAddPanForClose = false;
}

GIAccordionViewController2::~GIAccordionViewController2()
{
    // Leaving any browser forgets the remembered one.
    g_LastBrowser = nullptr;
}

void GIAccordionViewController2::viewDidLoad()
{
    GIAccordionViewController::viewDidLoad();
    setBackItem();
}

void GIAccordionViewController2::setBackItem()
{
    m_NavigationItem()->setLeftBarButtonItem(CReInterface::createNormalBackBorderButtonItem([this] { gotoBack(); }));
}

void GIAccordionViewController2::languageDidChange()
{
    GIAccordionViewController::languageDidChange();
    setBackItem();
}

int GIAccordionViewController2::getMenuViewHeight()
{
    return 52;
}

void GIAccordionViewController2::dismissWithEffect(platform::ViewController* parent)
{
    CEffectManager::dismissViewControllerEffectPop(this, parent);
}

// Hands on both flags but no name to scroll to, so the new page gets the default empty string. The
// factory has already recorded that page when the push effect begins.
void GIAccordionViewController2::openFolderPage(const QString& path)
{
    CEffectManager::presentViewControllerEffectPush(
        createAccordionViewController2(path, m_State.showsOperations(), m_State.editsText()), this);
}

void GIAccordionViewController2::openOneFile(const std::shared_ptr<GITreeNodeBase>& node)
{
    if (!node || !node->nonCashedProperties())
        return;
    if (node->isDirectory()) {
        openOneFilePop(node);
        return;
    }
    const QString path = node->absolutePath();
    // Text is tested before HTML, so a file that counts as both goes to the editor.
    if (node->isFileTxt()) {
        // A tab of the code editor beside this browser, which keeps the row.
        CUseOpForPubFuncs::changeOneFullPath(path, m_State.editsText());
        m_State.setRefreshDue(false);
        return;
    }
    if (node->isFileHtml()) {
        CUseOpForPubFuncs::showWebViewPopController(this, path);
        return;
    }
    openOneFilePop(node);
}

void GIAccordionViewController2::afterCreateOneFileDo(const QString& fullPath)
{
    m_State.setRefreshDue(false);
    if (COpenFile::isFileRtText(COpenFile::fileExtension(fullPath)))
        CUseOpForPubFuncs::showEditFileRtController(true, fullPath, this);
    else
        CUseOpForPubFuncs::changeOneFullPath(fullPath, true);
    // Rows count from zero: with 5 rows, row 4 is selected. An empty list is skipped, as it would
    // give row -1.
    const int rows = currentRowCount();
    if (rows > 0) {
        m_TableView()->selectRowAtIndexPath({0, rows - 1});
        m_TableView()->scrollToBottom();
    }
}
