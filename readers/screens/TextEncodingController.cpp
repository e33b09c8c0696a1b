/*
 * Lists the text encodings a CHM document can be read in and stores the chosen one as a preference
 * of the current document. The entries are read when the view loads, and row counts, cells and
 * selection all index that one list by section and row. The checked row is not kept here but
 * worked out from the document whenever a cell is filled. A choice goes to the document first,
 * then to the settings page, and then this page is dismissed.
 */
#include "readers/screens/TextEncodingController.h"

#include "appearance/CEffectManager.h"
#include "appearance/CMyUseCell.h"
#include "appearance/CReInterface.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/core/PlatformPaths.h"
#include "platform/core/PropertyList.h"
#include "platform/widgets/TableView.h"
#include "readers/engine/CHMDocument.h"
#include "readers/screens/DocumentSettingController.h"

TextEncodingController::TextEncodingController(QObject* parent)
    : CBaseViewControllerForGroupTableView(QStringLiteral("TextEncodingController"), parent)
{
}

// The settings page is held through a QPointer, which turns null if that page is deleted while
// this one is open.
TextEncodingController* TextEncodingController::createTextEncodingController(DocumentSettingController* settings)
{
    auto* page = new TextEncodingController;
    page->m_SettingController = settings;
    return page;
}

QVariantList TextEncodingController::loadEncodingNames()
{
    const std::optional<QVariant> list =
        platform::PropertyList::readFile(platform::PlatformPaths::resources() + QStringLiteral("/textencoding.plist"));
    // A list that cannot be read gives no sections, so the table is empty rather than an error
    // being raised.
    return list ? list->toList() : QVariantList();
}

void TextEncodingController::viewDidLoad()
{
    CBaseViewControllerForGroupTableView::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(CLanguageManager::getGlobalValueByKey(QStringLiteral("textEncoding")),
                                                 m_NavigationItem());
    // The names must be in place before the reload, because the section and row counts are taken
    // from them.
    m_EncodingNames = loadEncodingNames();
    m_TableView()->reloadData();
}

int TextEncodingController::numberOfSectionsInTableView(platform::TableView*)
{
    return int(m_EncodingNames.size());
}

int TextEncodingController::numberOfRowsInSection(platform::TableView*, int section)
{
    return int(m_EncodingNames.value(section).toList().size());
}

QVariantMap TextEncodingController::entryAt(const platform::IndexPath& indexPath) const
{
    // QList::value returns an empty value for an index out of range, so a wrong section or row
    // gives an empty map. Callers then find no name in it and treat it like the automatic entry.
    return m_EncodingNames.value(indexPath.section).toList().value(indexPath.row).toMap();
}

// Compares names, not titles, and the first match in list order wins: a name in the second
// section's third row gives {1, 2}.
platform::IndexPath TextEncodingController::checkedRow() const
{
    const CHMDocument* doc = CHMDocument::CurrentDocument();
    const QString current = doc ? doc->currentEncodingName() : QString();
    if (!current.isEmpty()) {
        for (int s = 0; s < m_EncodingNames.size(); ++s) {
            const QVariantList rows = m_EncodingNames[s].toList();
            for (int r = 0; r < rows.size(); ++r) {
                if (rows[r].toMap().value(QStringLiteral("name")).toString() == current)
                    return {s, r};
            }
        }
    }
    // Reached without a document, with no encoding set, or when the set name is not in the list.
    return {0, 0};
}

void TextEncodingController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                   platform::TableViewCell& cell)
{
    const QVariantMap entry = entryAt(indexPath);
    CMyUseCell row;
    row.flushMyCellDo();
    // The entry without a name reads the encoding from the file itself.
    const QString name = entry.value(QStringLiteral("name")).toString();
    row.text = name.isEmpty() ? CLanguageManager::getGlobalValueByKey(QStringLiteral("textEncodingAuto"))
                              : entry.value(QStringLiteral("title")).toString();
    row.accessory = indexPath == checkedRow() ? platform::TableViewCell::Accessory::Checkmark
                                              : platform::TableViewCell::Accessory::None;
    row.checkGeneralOrRemoveAccessoryView();
    cell = row;
}

void TextEncodingController::didSelectRowAtIndexPath(platform::TableView* tableView,
                                                     const platform::IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
    CHMDocument* doc = CHMDocument::CurrentDocument();
    // Without a document the row is only deselected and the page stays open.
    if (!doc)
        return;
    const QString name = entryAt(indexPath).value(QStringLiteral("name")).toString();
    // The entry without a name stores an invalid QVariant rather than an empty string.
    doc->setPreference(name.isEmpty() ? QVariant() : QVariant(name), QString::fromLatin1(CHMDocument::kTextEncoding));
    // Told after the preference is set, so the settings page can already read the new value.
    if (m_SettingController)
        m_SettingController->settingChanged(this);
    CEffectManager::dismissViewControllerEffect(this, m_SettingController);
}
