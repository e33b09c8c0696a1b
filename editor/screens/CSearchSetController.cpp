/*
 * Answers a table's questions from a list of section titles and a map from each title to its row
 * texts, and writes a tapped row straight into the global settings. The data has to be built by
 * initData before the table asks for anything. Row numbers carry the meaning, both when a tap is
 * stored and when a checkmark is worked out, so the order of the texts and the stored values
 * belong together. The page keeps no selection of its own: a tap changes the globals and reloads
 * the table, which reads them back.
 */
#include "editor/screens/CSearchSetController.h"

#include "appearance/CImageManager.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/core/ImageRendering.h"
#include "platform/widgets/Label.h"

#include <QPainter>

namespace {
QString optionText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// A section header: a faint band with the title.
class HeaderView : public QWidget {
public:
    explicit HeaderView(const QString& title)
    {
        m_Label = new platform::Label(this);
        // Transparent, so that the band filled in paintEvent shows behind the title.
        m_Label->setBackgroundColor(Qt::transparent);
        // Quiet, and still readable on the band.
        CSkinManager::changeLabelTextNoImportColor(m_Label, 0);
        m_Label->setText(title);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), CSkinManager::getSkinManager()->textNoMoreImportColor());
    }
    // The title starts 15 from the left and takes two thirds of the band: 200 of a 300 wide
    // header.
    void resizeEvent(QResizeEvent*) override { m_Label->setGeometry(15, 0, width() * 2 / 3, 35); }

private:
    platform::Label* m_Label = nullptr;
};
} // namespace

CSearchSetController::CSearchSetController(const QString& nibName, QObject* parent)
    : CBaseViewControllerForTableView(nibName, parent)
{
}

CSearchSetController* CSearchSetController::createSearchSetController()
{
    return new CSearchSetController(CFunction::changeNibName(QStringLiteral("CSearchSetController")));
}

void CSearchSetController::initData()
{
    // The list fixes the section order, since a QMap sorts by key. The titles are also the map's
    // keys, so they must differ from each other in every language.
    m_SortedkeyData = {optionText("searchCaseSet"), optionText("searchTerm")};
    m_KeyValuesData.clear();
    m_KeyValuesData.insert(m_SortedkeyData.at(0), {optionText("ignoreCase"), optionText("caseSensitive")});
    // The row number is what setSearchType stores: a tap on the third text stores 2. Moving a text
    // here changes what an already stored number selects.
    m_KeyValuesData.insert(m_SortedkeyData.at(1), {optionText("containSearchTerm"), optionText("matchSearchTerm"),
                                                   optionText("startWithSearchTerm"), optionText("endWithSearchTerm")});
}

QStringList CSearchSetController::getOneSection(int section) const
{
    if (section < 0 || section >= m_SortedkeyData.size())
        return {};
    return m_KeyValuesData.value(m_SortedkeyData.at(section));
}

QString CSearchSetController::getOneIndexName(const platform::IndexPath& indexPath) const
{
    const QStringList rows = getOneSection(indexPath.section);
    if (indexPath.row < 0 || indexPath.row >= rows.size())
        return QString();
    return rows.at(indexPath.row);
}

void CSearchSetController::viewDidLoad()
{
    // Filled before the base class sets itself up, so that a table question asked during that
    // already finds its texts.
    initData();
    CBaseViewControllerForTableView::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(optionText("searchSet"), m_NavigationItem());
    m_TableView()->reloadData();
}

QWidget* CSearchSetController::viewForHeaderInSection(platform::TableView* tableView, int section)
{
    // value() gives an empty title for a section outside the list, where at() would assert.
    auto* header = new HeaderView(m_SortedkeyData.value(section));
    header->resize(tableView->viewport()->width(), 35);
    return header;
}

int CSearchSetController::numberOfSectionsInTableView(platform::TableView*)
{
    return int(m_SortedkeyData.size());
}

int CSearchSetController::numberOfRowsInSection(platform::TableView*, int section)
{
    return int(getOneSection(section).size());
}

void CSearchSetController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                 platform::TableViewCell& cell)
{
    CSkinManager* skin = CSkinManager::getSkinManager();
    cell.text = getOneIndexName(indexPath);
    cell.textColor = skin->textColor();
    cell.image = platform::ImageRendering::withMode(
        CImageManager::getOrCreatePubColorImage(QStringLiteral("node/tableicon.png"), true),
        platform::ImageRendering::Mode::Template);
    cell.imageTint = skin->cellPointcolor(indexPath.row);
    cell.tintColor = skin->clickTextColor();
    CGlobals* g = CGlobals::getGlobals();
    bool checked = false;
    // Comparing two booleans marks exactly one of the two rows: with ignoring on, row 0 gives true
    // == true; with it off, row 1 gives false == false.
    if (indexPath.section == 0)
        checked = (indexPath.row == 0) == g->getIsSearchIgoneCase();
    else if (indexPath.section == 1)
        checked = indexPath.row == g->getSearchMarchWordType();
    cell.accessory = checked ? platform::TableViewCell::Accessory::Checkmark : platform::TableViewCell::Accessory::None;
}

void CSearchSetController::didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath)
{
    CGlobals* g = CGlobals::getGlobals();
    if (indexPath.section == 0)
        g->setIgoneCase(indexPath.row == 0);
    else if (indexPath.section == 1)
        g->setSearchType(indexPath.row);
    // The reload moves the checkmark from the old row to the new one, because
    // cellForRowAtIndexPath reads the setting just stored.
    tableView->reloadData();
    tableView->deselectRowAtIndexPath(indexPath);
}
