/*
 * Shows a table of word types with their current colours, under a switch that turns word colouring
 * on or off. Names, colours and the on/off state are read from the shared CWordColorManager and
 * written back to it, so the screen itself remembers only which row was tapped. A tap opens the
 * colour chooser, whose answer comes back through sureChooseColor. Every change made here goes to
 * the manager first and is then announced through CUserOpToFlush.
 */
#include "editor/screens/CWordColorController.h"

#include "appearance/CEffectManager.h"
#include "appearance/CMyUseCell.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "editor/screens/CSetKeyWordColorController.h"
#include "editor/engine/CWordColorManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/Switch.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {
QString wordColorText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QLatin1String(key));
}
} // namespace

CWordColorController* CWordColorController::createWordColorController()
{
    return new CWordColorController(CFunction::changeNibName(QStringLiteral("CWordColorController")));
}

CWordColorController::CWordColorController(const QString& nibName, QObject* parent)
    : CBaseViewControllerForTableView(nibName, parent)
{
    // Created here so that it exists by the time viewDidLoad gives it its caption and action; the
    // screen is its parent.
    m_ResetItem = new platform::BarButtonItem(this);
}

void CWordColorController::viewDidLoad()
{
    CBaseViewControllerForTableView::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(wordColorText("codeColor"), m_NavigationItem());
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_ResetItem, wordColorText("reSet"), [this] { reSetColors(); });
    m_NavigationItem()->setRightBarButtonItem(m_ResetItem);

    // The switch heads the table, with its caption.
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("WordColorSwitchRow"));
    header->setFixedHeight(int(normalRowHeight()));
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(15, 0, 15, 0);
    auto* caption = new platform::Label(header);
    CSkinManager::changeNormalTextLabel(caption, 0, wordColorText("useWordColor"));
    caption->setTextColor(CSkinManager::getSkinManager()->textColor());
    m_UseSwitch = new platform::Switch(header);
    m_UseSwitch->setObjectName(QStringLiteral("m_Switch"));
    // The stored state is set before toggled is connected, so opening the screen does not run
    // switchChanged and write the setting back.
    m_UseSwitch->setOn(CWordColorManager::getWordColorManager()->getIsUseWordColor());
    layout->addWidget(caption, 1);
    layout->addWidget(m_UseSwitch, 0, Qt::AlignVCenter);
    connect(m_UseSwitch, &QAbstractButton::toggled, this, &CWordColorController::switchChanged);
    m_TableView()->setTableHeaderView(header);
    m_TableView()->reloadData();
}

// Draws at double density: 48 pixels at ratio 2 give a 24 by 24 unit image. The circle spans 1 to
// 23 and its 1.5 pen reaches 0.75 further out, to 0.25 and 23.75, so the edge is not clipped.
QImage CWordColorController::colorDot(const QColor& color)
{
    QImage dot(48, 48, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the corners outside the circle have to be cleared.
    dot.fill(Qt::transparent);
    // Must come before the painter is opened, since the coordinates below are in units, not
    // pixels.
    dot.setDevicePixelRatio(2.0);
    QPainter p(&dot);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(CSkinManager::fieldEdgeColor(), 1.5));
    p.setBrush(color);
    p.drawEllipse(QRectF(1, 1, 22, 22));
    return dot;
}

int CWordColorController::numberOfRowsInSection(platform::TableView*, int)
{
    return CWordColorManager::getWordColorManager()->getNumTypes();
}

void CWordColorController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                 platform::TableViewCell& cell)
{
    CWordColorManager* colors = CWordColorManager::getWordColorManager();
    CMyUseCell row;
    row.flushMyCellDo();
    row.text = colors->getIndexName(indexPath.row);
    // The name reads in the theme's text colour; the colour itself shows
    // as a framed dot before it.
    row.textColor = CSkinManager::getSkinManager()->textColor();
    row.image = colorDot(colors->getIndexColor(indexPath.row));
    // Rows 0 and 1 get a button of their own because they have a further screen; this test must
    // match the rows handled in accessoryButtonTappedForRowWithIndexPath.
    row.accessory = indexPath.row <= 1 ? platform::TableViewCell::Accessory::DetailDisclosureButton
                                       : platform::TableViewCell::Accessory::DisclosureIndicator;
    row.checkGeneralOrRemoveAccessoryView();
    cell = row;
}

void CWordColorController::didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
    // Kept because sureChooseColor receives a colour but no row.
    m_Index = indexPath.row;
    CEffectManager::presentViewControllerEffect(
        CChooseColorController::createChooseColorController(this,
                                                            CWordColorManager::getWordColorManager()->getIndexColor(m_Index)),
        this);
}

// Tapping the button leaves m_Index alone, and rows past 1 do nothing.
void CWordColorController::accessoryButtonTappedForRowWithIndexPath(platform::TableView*,
                                                                    const platform::IndexPath& indexPath)
{
    if (indexPath.row == 0)
        CEffectManager::presentViewControllerEffect(CSetKeyWordColorController::createSetKeyWordColorController(), this);
    else if (indexPath.row == 1)
        CEffectManager::presentViewControllerEffect(CSetObjectColorController::createSetObjectColorController(), this);
}

// Relies on m_Index from the last row tap. The reload redraws that row's dot from the manager's
// new value.
void CWordColorController::sureChooseColor(const QColor& color)
{
    CWordColorManager::getWordColorManager()->setColorByIndex(m_Index, color, true);
    m_TableView()->reloadData();
    CUserOpToFlush::flushHadChangeColorOrFont();
}

// The rows do not depend on the switch, so the table is not reloaded.
void CWordColorController::switchChanged(bool on)
{
    CWordColorManager::getWordColorManager()->setIsUseWordcolor(on, true);
    CUserOpToFlush::flushHadChangeColorOrFont();
}

// Takes effect at once, without asking. The colours are cleared before the reload because cells
// read them from the manager as they are built.
void CWordColorController::reSetColors()
{
    CWordColorManager::getWordColorManager()->clearAllColor();
    CUserOpToFlush::flushHadChangeColorOrFont();
    m_TableView()->reloadData();
}
