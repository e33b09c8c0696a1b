/*
 * Shows a settings page with a single row that leads to the list of text encodings. The list is
 * created with this page as its argument, and settingChanged is the way back: it tells the reader
 * that opened the page, then reloads the table.
 */
#include "readers/screens/DocumentSettingController.h"

#include "appearance/CEffectManager.h"
#include "appearance/CMyUseCell.h"
#include "appearance/CReInterface.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/TableView.h"
#include "readers/screens/CHMBrowserController.h"
#include "readers/screens/TextEncodingController.h"

DocumentSettingController::DocumentSettingController(QObject* parent)
    : CBaseViewControllerForGroupTableView(QStringLiteral("DocumentSetting"), parent)
{
}

DocumentSettingController* DocumentSettingController::createDocumentSettingController(CHMBrowserController* delegate)
{
    auto* page = new DocumentSettingController;
    page->m_Delegate = delegate;
    return page;
}

void DocumentSettingController::viewDidLoad()
{
    CBaseViewControllerForGroupTableView::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(CLanguageManager::getGlobalValueByKey(QStringLiteral("setTitle")),
                                                 m_NavigationItem());
    m_TableView()->reloadData();
}

// The index path is ignored: numberOfRowsInSection answers 1 for every section, so whichever row
// is asked for shows the encoding title.
void DocumentSettingController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath&,
                                                      platform::TableViewCell& cell)
{
    CMyUseCell row;
    row.flushMyCellDo();
    row.text = CLanguageManager::getGlobalValueByKey(QStringLiteral("textEncoding"));
    row.checkGeneralOrRemoveAccessoryView();
    cell = row;
}

void DocumentSettingController::didSelectRowAtIndexPath(platform::TableView* tableView,
                                                        const platform::IndexPath& indexPath)
{
    CEffectManager::presentViewControllerEffect(TextEncodingController::createTextEncodingController(this), this);
    // Deselected at once so that the row is not still highlighted when the encoding list closes.
    tableView->deselectRowAtIndexPath(indexPath);
}

void DocumentSettingController::settingChanged(QObject*)
{
    // The reader may be deleted while this page lives. The QPointer is null then, and only the
    // table is refreshed.
    if (m_Delegate)
        m_Delegate->settingSaved();
    m_TableView()->reloadData();
}
