/*
 * Lists the places a lock can cover and flips the setting of the tapped one. The row number is the
 * key under which CGlobals reads and writes a place, so the order of the names has to match the
 * numbering used there. The page keeps no on or off state of its own: each row asks CGlobals when
 * it is drawn.
 */
#include "foundation/shell/CChooseLockPlaceController.h"

#include "appearance/CImageManager.h"
#include "appearance/CMyUseCell.h"
#include "appearance/CReInterface.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/NavigationBar.h"

CChooseLockPlaceController::CChooseLockPlaceController(const QString& nibName, QObject* parent)
    : CBaseViewControllerForTableView(nibName, parent)
{
    // The texts are looked up once, in the language current at construction. Inserting or moving a
    // key shifts the row numbers, and with them the setting each name controls.
    for (const char* key : {"openApp", "enterForeground", "copyLearn", "myCode", "other"})
        m_CanSelectPlace << CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

CChooseLockPlaceController* CChooseLockPlaceController::createChooseLockPlaceController()
{
    return new CChooseLockPlaceController(CFunction::changeNibName(QStringLiteral("CChooseLockPlaceController")));
}

void CChooseLockPlaceController::viewDidLoad()
{
    CBaseViewControllerForTableView::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(CLanguageManager::getGlobalValueByKey(QStringLiteral("chooseGroup")),
                                                 m_NavigationItem());
}

int CChooseLockPlaceController::numberOfRowsInSection(platform::TableView*, int)
{
    return int(m_CanSelectPlace.size());
}

void CChooseLockPlaceController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                       platform::TableViewCell& cell)
{
    // A fresh row is built for each call, so the image and text of an earlier row cannot carry
    // over into this one.
    CMyUseCell row;
    row.flushMyCellDo();
    row.accessory = platform::TableViewCell::Accessory::None;
    row.checkGeneralOrRemoveAccessoryView();
    const bool on = CGlobals::getGlobals()->getIsOpenForLockPlace(indexPath.row);
    row.image = CImageManager::getOrCreatePubImage(
        on ? QStringLiteral("choosebox/Selected.png") : QStringLiteral("choosebox/Unselected.png"), true);
    row.text = m_CanSelectPlace.value(indexPath.row);
    cell = row;
}

void CChooseLockPlaceController::didSelectRowAtIndexPath(platform::TableView* tableView,
                                                         const platform::IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
    CGlobals* g = CGlobals::getGlobals();
    // The new value is the opposite of the stored one. It has to be written before the reload,
    // because the redrawn row reads it back to choose its image.
    g->setPasswordPost(indexPath.row, !g->getIsOpenForLockPlace(indexPath.row), true);
    tableView->reloadRowsAtIndexPaths({indexPath});
}
