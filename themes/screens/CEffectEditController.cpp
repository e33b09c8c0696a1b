/*
 * Offers the page-change effects in two sections and keeps the choice in CGlobals as a section and
 * a row. Since positions are stored and not texts, the order set up in initData() gives a saved
 * choice its meaning. The checkmark, the first scroll and the test for a repeated tap all read
 * getSelectIndex(), so the page holds no copy that could go stale.
 */
#include "themes/screens/CEffectEditController.h"

#include "appearance/CMyUseCell.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/Switch.h"

namespace {

QString effectEditText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

constexpr int kEffectHeaderHeight = 35;

// A section header: the title on the left; in the standard section also the
// slide-to-close text from the middle and its switch in the last quarter.
class EffectEditSectionHeader : public QWidget {
public:
    // Used without a null test in resizeEvent(), so it must be set before the header gets its
    // first size. The other two stay null outside the standard section.
    platform::Label* title = nullptr;
    platform::Label* tapToClose = nullptr;
    platform::Switch* onOff = nullptr;

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int w = width();
        title->setGeometry(15, 0, w * 2 / 3, kEffectHeaderHeight);
        if (tapToClose)
            tapToClose->setGeometry(w / 2, 0, w / 4, kEffectHeaderHeight);
        if (onOff) {
            const QSize s = onOff->sizeHint();
            // Centres the switch in the last quarter: with a width of 400 and a switch 50 wide,
            // the quarter starts at 300 and the switch at 325. A switch wider than the quarter
            // starts at its left edge instead of reaching into the text.
            onOff->setGeometry(w * 3 / 4 + qMax(0, (w / 4 - s.width()) / 2), 2, s.width(), s.height());
        }
    }
};

} // namespace

CEffectEditController::CEffectEditController(const QString& nibName, QObject* parent)
    : CBaseViewControllerForTableView(nibName, parent)
{
}

CEffectEditController* CEffectEditController::createEffectEditController()
{
    return new CEffectEditController(CFunction::changeNibName(QStringLiteral("CEffectEditController")));
}

void CEffectEditController::initData()
{
    const QString custom = effectEditText("ios7Effect");
    const QString standard = effectEditText("oldEffect");
    // The translated titles double as the keys of m_Rows, so the two must differ or the second
    // insert would replace the first. Their order gives custom effects section 0 and the standard
    // one section 1, which other methods rely on.
    m_SectionTitles = {custom, standard};
    m_Rows.clear();
    QStringList effects;
    // The position in this list is the row that gets stored as the effect type: "flip" is 3.
    // Reordering the keys would make a saved choice point at another effect.
    for (const char* key : {"cards", "fold", "explode", "flip", "turn", "Portal"})
        effects << effectEditText(key);
    m_Rows.insert(custom, effects);
    m_Rows.insert(standard, {effectEditText("normalEffect")});
}

QStringList CEffectEditController::getOneSection(int section) const
{
    // at() must not be called with an index out of range; such a section simply has no rows.
    if (section < 0 || section >= m_SectionTitles.size())
        return {};
    return m_Rows.value(m_SectionTitles.at(section));
}

QString CEffectEditController::getOneIndexName(const platform::IndexPath& indexPath) const
{
    const QStringList rows = getOneSection(indexPath.section);
    // A position outside the table gives a null string, which viewDidLayoutSubviews() uses to
    // recognise a stored choice that names no row.
    if (indexPath.row < 0 || indexPath.row >= rows.size())
        return {};
    return rows.at(indexPath.row);
}

platform::IndexPath CEffectEditController::getSelectIndex()
{
    CGlobals* g = CGlobals::getGlobals();
    // Section first, then row; setEffectType() takes them the other way round.
    return {g->getEffectSection(), g->getEffectType()};
}

void CEffectEditController::viewDidLoad()
{
    // Fills the rows before the base class loads, so the table has data whenever it first asks.
    initData();
    CBaseViewControllerForTableView::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(effectEditText("interfaceChangeEffect"), m_NavigationItem());
    m_TableView()->reloadData();
}

void CEffectEditController::viewWillAppear(bool animated)
{
    CBaseViewControllerForTableView::viewWillAppear(animated);
    // Allows one scroll for each appearance of the page, made by the first layout that follows;
    // later layouts leave the user's position alone.
    m_ScrolledOnce = false;
}

void CEffectEditController::viewDidLayoutSubviews()
{
    CBaseViewControllerForTableView::viewDidLayoutSubviews();
    if (m_ScrolledOnce)
        return;
    m_ScrolledOnce = true;
    const platform::IndexPath selected = getSelectIndex();
    if (!getOneIndexName(selected).isNull())
        m_TableView()->scrollToRowAtIndexPath(selected);
}

// ---- the table -------------------------------------------------------------------------

int CEffectEditController::numberOfSectionsInTableView(platform::TableView*)
{
    return int(m_SectionTitles.size());
}

int CEffectEditController::numberOfRowsInSection(platform::TableView*, int section)
{
    return int(getOneSection(section).size());
}

qreal CEffectEditController::heightForHeaderInSection(platform::TableView*, int)
{
    return kEffectHeaderHeight;
}

QWidget* CEffectEditController::viewForHeaderInSection(platform::TableView* tableView, int section)
{
    CSkinManager* skin = CSkinManager::getSkinManager();
    auto* header = new EffectEditSectionHeader;
    header->setObjectName(QStringLiteral("EffectSectionHeader%1").arg(section));
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, skin->textNoMoreImportColor());
    header->setPalette(pal);
    header->title = new platform::Label(m_SectionTitles.value(section), header);
    CSkinManager::changeNormalLabelNoImportColorText(header->title);
    // Section 1 is the standard effect, as ordered in initData().
    if (section == 1) {
        header->tapToClose = new platform::Label(effectEditText("tapToClose"), header);
        header->tapToClose->setObjectName(QStringLiteral("tapToCloseLabel"));
        CSkinManager::changeNormalLabelNormalColorText(header->tapToClose);
        header->tapToClose->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* onOff = new platform::Switch(header);
        onOff->setObjectName(QStringLiteral("sliderToCloseSwitch"));
        onOff->setOnTintColor(skin->textEdgeColor());
        onOff->setOn(CGlobals::getGlobals()->getIsSliderToClose());
        // The switch can be used only while a standard effect is chosen. This is read as the
        // header is built, so a new choice shows once the header is built again.
        onOff->setEnabled(CGlobals::getGlobals()->getEffectSection() == 1);
        // Connected after setOn(), so showing the stored value does not reach the handler and get
        // saved again.
        connect(onOff, &QAbstractButton::toggled, this, &CEffectEditController::sliderToCloseValueChange);
        header->onOff = onOff;
        m_SliderSwitch = onOff;
    }
    // Sized last, because the resize handler places the labels and the switch created above.
    header->resize(tableView->viewport()->width(), kEffectHeaderHeight);
    return header;
}

void CEffectEditController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                  platform::TableViewCell& cell)
{
    CMyUseCell row;
    row.flushMyCellDo();
    row.setMarker(CSkinManager::getSkinManager()->cellPointcolor());
    row.text = getOneIndexName(indexPath);
    // Compares section and row together, so row 0 of one section is not checked for row 0 of the
    // other.
    row.accessory = indexPath == getSelectIndex() ? platform::TableViewCell::Accessory::Checkmark
                                                  : platform::TableViewCell::Accessory::None;
    row.checkGeneralOrRemoveAccessoryView();
    cell = row;
}

void CEffectEditController::didSelectRowAtIndexPath(platform::TableView* tableView,
                                                    const platform::IndexPath& indexPath)
{
    if (indexPath != getSelectIndex()) {
        CGlobals* g = CGlobals::getGlobals();
        // Read before setEffectType() overwrites it. Going from section 0, row 2 to section 0, row
        // 4 passes true to the flush below; going to section 1, row 0 passes false.
        const int oldSection = g->getEffectSection();
        g->setEffectType(indexPath.row, indexPath.section);
        CUserOpToFlush::flushChangeInterfaceAnimation(oldSection == indexPath.section, this);
        // Moves the checkmark, since the cells ask for the stored choice again.
        tableView->reloadData();
    }
    tableView->deselectRowAtIndexPath(indexPath);
}

void CEffectEditController::sliderToCloseValueChange(bool on)
{
    CGlobals::getGlobals()->setIsSliderToClose(on, true);
}
