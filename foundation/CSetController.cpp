#include "foundation/CSetController.h"

#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/CControllerManager.h"
#include "foundation/CFunction.h"
#include "foundation/CGlobals.h"
#include "foundation/CLanguageManager.h"
#include "foundation/CUseOpForPubFuncs.h"

CSetController::CSetController(QObject* parent)
    : CBaseMainControllerForGroupTableView(CFunction::changeNibName(QStringLiteral("CSetController")), parent)
{
}

CSetController* CSetController::createSetController()
{
    auto* c = new CSetController;
    CControllerManager::setSetController(c);
    return c;
}

void CSetController::viewDidLoad()
{
    CBaseMainControllerForGroupTableView::viewDidLoad();
    changeLanguage();
}

void CSetController::changeTextColor()
{
    CBaseMainControllerForGroupTableView::changeTextColor();
    changeTableSeparatorLine();
    m_TableView()->reloadData();
}

void CSetController::changeLanguage()
{
    CBaseMainControllerForGroupTableView::changeLanguage();
    CReInterface::changeNavigationBarTitleNormal(CLanguageManager::getGlobalValueByKey(QStringLiteral("setTitle")),
                                                 m_NavigationItem());
    if (m_TableView())
        m_TableView()->reloadData();
}

void CSetController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath&,
                                           platform::TableViewCell& cell)
{
    CSkinManager* skin = CSkinManager::getSkinManager();
    cell.text = CLanguageManager::getGlobalValueByKey(QStringLiteral("language"));
    // The two names are shown in their own language.
    cell.detailText = CGlobals::getGlobals()->languageType() == 1 ? QStringLiteral("中文") : QStringLiteral("English");
    cell.style = platform::TableViewCell::Style::Value1;
    cell.accessory = platform::TableViewCell::Accessory::DisclosureIndicator;
    cell.textColor = skin->textColor();
    cell.detailTextColor = skin->textNoImportColor();
    cell.font = skin->font();
    cell.backgroundColor = skin->textHardToSeeColor();
    cell.selectedBackgroundColor = skin->borderColor();
}

QString CSetController::titleForFooterInSection(platform::TableView*, int)
{
    return CLanguageManager::getGlobalValueByKey(QStringLiteral("placeholderNote"));
}

void CSetController::didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
    CUseOpForPubFuncs::showLanguangController(this);
}
