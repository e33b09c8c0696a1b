/*
 * Lets the user pick the picture for the background animation and switch that animation on or off.
 * The picture list is built once when the page loads, and m_Selected is a position in it, so the
 * two must change together. Picks and switch changes go straight to CGlobals, and both a tap on a
 * row and the switch end in backAnimationValueChange(), which stores the state and starts the
 * animation.
 */
#include "themes/screens/CChooseEffectIconController.h"

#include "appearance/CImageManager.h"
#include "appearance/CMyUseCell.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/core/PlatformPaths.h"
#include "platform/widgets/Switch.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

const char* const kEffectIconFolder = "effectico";

QString effectIconText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

constexpr int kEffectIconHeaderHeight = 50;

// The name a row shows: the text of the app's own pictures, the file's name
// without its extension for a picture the user added.
QString effectIconName(const QString& path)
{
    QString base = QFileInfo(path).completeBaseName();
    if (!base.isEmpty()) {
        // "effectico/star.png" has the base name "star" and is looked up as "effectIconStar". An
        // empty answer, or the key itself, counts as having no text, and the row falls back to
        // "star".
        const QString key = QStringLiteral("effectIcon") + base.at(0).toUpper() + base.mid(1);
        const QString named = CLanguageManager::getGlobalValueByKey(key);
        if (!named.isEmpty() && named != key)
            return named;
    }
    return base.isEmpty() ? path : base;
}

} // namespace

CChooseEffectIconController::CChooseEffectIconController(const QString& nibName, QObject* parent)
    : CBaseViewControllerForTableView(nibName, parent)
{
}

CChooseEffectIconController* CChooseEffectIconController::createChooseEffectIconController()
{
    return new CChooseEffectIconController(CFunction::changeNibName(QStringLiteral("CChooseEffectIconController")));
}

QStringList CChooseEffectIconController::effectIconPaths()
{
    const QString folder = QString::fromLatin1(kEffectIconFolder);
    // The user's copies first (they win over the app's of the same name).
    const QStringList folders = {
        CFunction::getPubImageFullPath(folder),
        platform::PlatformPaths::resources() + QStringLiteral("/PubPathResources/images/") + folder,
    };
    QSet<QString> seen;
    QStringList names;
    for (const QString& path : folders) {
        const QStringList files =
            QDir(path).entryList({QStringLiteral("*.png"), QStringLiteral("*.PNG")}, QDir::Files, QDir::Name);
        for (QString name : files) {
            // QDir matches name filters without regard to case by default, so a file such as
            // "a.Png" gets through the filter and is dropped here.
            if (!name.endsWith(QLatin1String(".png")) && !name.endsWith(QLatin1String(".PNG")))
                continue;
            const qsizetype dot = name.size() - 4;
            if (name.mid(0, dot).endsWith(QLatin1String("@2x")))
                name.remove(dot - 3, 3);
            if (!seen.contains(name)) {
                seen.insert(name);
                names << name;
            }
        }
    }
    // Each folder comes sorted by itself; the merged list needs its own sort.
    std::sort(names.begin(), names.end());
    QStringList paths;
    for (const QString& name : names)
        paths << folder + QLatin1Char('/') + name;
    return paths;
}

void CChooseEffectIconController::initData()
{
    m_Values = effectIconPaths();
    CGlobals* g = CGlobals::getGlobals();
    // The stored setting is compared as a whole sub-path, folder included, so it has to keep the
    // form that effectIconPaths() returns.
    m_Selected = int(m_Values.indexOf(g->getBackEffectIcon()));
    if (m_Selected < 0) {
        // The picture is gone: back to the default one, and no animation.
        g->setBackEffectIcon(QString(), false);
        g->setShowBackAnimation(false, true);
        // Looked up again after the reset. If the default picture is not listed either, this stays
        // -1: no row is checked and the page does not scroll.
        m_Selected = int(m_Values.indexOf(g->getBackEffectIcon()));
    }
}

void CChooseEffectIconController::loadView()
{
    CBaseViewControllerForTableView::loadView();
    m_Header = new QWidget;
    m_Header->setObjectName(QStringLiteral("EffectIconHeader"));
    // Only a starting size; the label and the switch are placed in viewWillLayoutSubviews() once
    // the table's width is known.
    m_Header->resize(320, kEffectIconHeaderHeight);
    m_SwitchLabel = new platform::Label(m_Header);
    m_SwitchLabel->setObjectName(QStringLiteral("m_BackAnimationLabel"));
    m_Switch = new platform::Switch(m_Header);
    m_Switch->setObjectName(QStringLiteral("m_BackAnimationSwitch"));
    connect(m_Switch, &QAbstractButton::toggled, this, &CChooseEffectIconController::backAnimationValueChange);
}

void CChooseEffectIconController::viewDidLoad()
{
    // Comes before the base class, so the rows exist whatever it asks of the table while loading.
    initData();
    CBaseViewControllerForTableView::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(effectIconText("chooseEffectIcon"), m_NavigationItem());
    m_SwitchLabel->setText(effectIconText("showBackAnimation"));
    CSkinManager::changeNormalLabelText(m_SwitchLabel);
    m_Switch->setOnTintColor(CSkinManager::getSkinManager()->textEdgeColor());
    m_Switch->setOn(CGlobals::getGlobals()->getShowBackAnimation());
    m_TableView()->setTableHeaderView(m_Header);
}

void CChooseEffectIconController::viewWillLayoutSubviews()
{
    CBaseViewControllerForTableView::viewWillLayoutSubviews();
    const int w = m_TableView()->viewport()->width();
    const QSize s = m_Switch->sizeHint();
    // With a width of 320 and a switch of 50 by 30, the switch goes to x = 255, y = 10. The label
    // is 225 wide and ends at 240, which leaves a gap of 15. qMax keeps its width from going
    // negative on a very narrow table.
    m_Switch->setGeometry(w - 15 - s.width(), (kEffectIconHeaderHeight - s.height()) / 2, s.width(), s.height());
    m_SwitchLabel->setGeometry(15, 0, qMax(0, w - 45 - s.width()), kEffectIconHeaderHeight);
}

void CChooseEffectIconController::viewDidLayoutSubviews()
{
    CBaseViewControllerForTableView::viewDidLayoutSubviews();
    // Layout runs again on later size changes; scrolling each time would pull the user back to the
    // checked row.
    if (m_ScrolledOnce)
        return;
    m_ScrolledOnce = true;
    if (m_Selected >= 0)
        m_TableView()->scrollToRowAtIndexPath({0, m_Selected});
}

int CChooseEffectIconController::numberOfRowsInSection(platform::TableView*, int)
{
    return int(m_Values.size());
}

void CChooseEffectIconController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                        platform::TableViewCell& cell)
{
    CMyUseCell row;
    row.flushMyCellDo();
    const QString path = m_Values.value(indexPath.row);
    row.text = effectIconName(path);
    row.image = CImageManager::getOrCreatePubImage(path, false);
    row.imageSide = 40;
    row.accessory = indexPath.row == m_Selected ? platform::TableViewCell::Accessory::Checkmark
                                                : platform::TableViewCell::Accessory::None;
    row.checkGeneralOrRemoveAccessoryView();
    cell = row;
}

void CChooseEffectIconController::didSelectRowAtIndexPath(platform::TableView* tableView,
                                                          const platform::IndexPath& indexPath)
{
    // Tapping the checked row again stores nothing, but it still turns the animation on below.
    if (indexPath.row != m_Selected && indexPath.row < m_Values.size()) {
        CGlobals::getGlobals()->setBackEffectIcon(m_Values.value(indexPath.row), true);
        // Must be set before the reload, because the cells compare their row with it to place the
        // checkmark.
        m_Selected = indexPath.row;
        tableView->reloadData();
    }
    tableView->deselectRowAtIndexPath(indexPath);
    if (!m_Switch->isChecked())
        turnAnimationOn();
}

void CChooseEffectIconController::turnAnimationOn()
{
    m_Switch->setOn(true);
    // Called directly, so the state is stored and the animation started whether or not setOn()
    // emits toggled.
    backAnimationValueChange(true);
}

void CChooseEffectIconController::backAnimationValueChange(bool on)
{
    CGlobals::getGlobals()->setShowBackAnimation(on, true);
    if (on)
        startAnimation();
}
