/*
 * Lists a few features in a grouped table and opens the one that is tapped. The translated row
 * text is also the row's identity: initData stores it, didSelectRowAtIndexPath passes it on, and
 * didClickOneCellDo compares it with a fresh lookup of the same keys. The password row leads on to
 * finishOneKey, which receives the drawn key.
 */
#include "tools/CNewFunctionInVersionController.h"

#include "appearance/CMyUseCell.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CLockUseOp.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/TableView.h"

#include <QImage>

namespace {

QString newFuncText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

} // namespace

CNewFunctionInVersionController* CNewFunctionInVersionController::createNewFunctionInVersionController()
{
    return new CNewFunctionInVersionController(CFunction::changeNibName(QStringLiteral("CNewFunctionInVersionController")));
}

CNewFunctionInVersionController::CNewFunctionInVersionController(const QString& nibName, QObject* parent)
    : CBaseViewControllerForGroupTableView(nibName, parent)
{
    initData();
}

// The outer list holds the sections and the inner lists their rows, here three sections of one
// row. A new row needs its key here and a branch in didClickOneCellDo. The texts are fixed at this
// moment, so after a change of language this has to run again for the comparison there to match.
void CNewFunctionInVersionController::initData()
{
    m_TableValues = {{newFuncText("passWord")}, {newFuncText("shareApp")}, {newFuncText("fileSys")}};
}

void CNewFunctionInVersionController::viewDidLoad()
{
    CBaseViewControllerForGroupTableView::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(newFuncText("newFunctions"), m_NavigationItem());
}

int CNewFunctionInVersionController::numberOfSectionsInTableView(platform::TableView*)
{
    return int(m_TableValues.size());
}

int CNewFunctionInVersionController::numberOfRowsInSection(platform::TableView*, int section)
{
    // value() gives an empty list for a section out of range, so the count is then 0.
    return int(m_TableValues.value(section).size());
}

void CNewFunctionInVersionController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                            platform::TableViewCell& cell)
{
    CMyUseCell row;
    row.flushMyCellDo();
    row.setMarker(CSkinManager::getSkinManager()->cellPointcolor());
    row.text = m_TableValues.value(indexPath.section).value(indexPath.row);
    // The caller's cell is filled by this one assignment, so settings on row have to come before
    // it.
    cell = row;
}

void CNewFunctionInVersionController::didSelectRowAtIndexPath(platform::TableView* tableView,
                                                              const platform::IndexPath& indexPath)
{
    didClickOneCellDo(m_TableValues.value(indexPath.section).value(indexPath.row));
    tableView->deselectRowAtIndexPath(indexPath);
}

void CNewFunctionInVersionController::didClickOneCellDo(const QString& text)
{
    if (text == newFuncText("passWord")) {
        // Without a password there is nothing to ask for, so the row leads straight to setting
        // one.
        if (CGlobals::getGlobals()->getPassword().isEmpty())
            openPasswordSetController();
        else
            CLockUseOp::showEnterLockController(true, this);
    } else if (text == newFuncText("shareApp")) {
        CUseOpForPubFuncs::shareImage(QImage(), QString(), this);
    } else if (text == newFuncText("fileSys")) {
        CUseOpForPubFuncs::showFileSystem(CFunction::getImageAndChmFilePath(), false, true, this);
    }
}

void CNewFunctionInVersionController::openPasswordSetController()
{
    CUseOpForPubFuncs::showSetPassWordController(this);
}

void CNewFunctionInVersionController::finishOneKey(const QString& key, DrawPatternLockViewController* controller)
{
    // A key drawn after a return from the background belongs to the base class's handling, hence
    // the early return. Otherwise the key is checked for this page, with the opening of the
    // password page as the follow-up step.
    if (CUseOpForPubFuncs::isEnterFromBackGroundOnce()) {
        CBaseViewControllerForGroupTableView::finishOneKey(key, controller);
        return;
    }
    CLockUseOp::checkPassWord(key, this, controller, [this] { openPasswordSetController(); });
}
