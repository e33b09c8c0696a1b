/*
 * Builds a settings page in which every row is known by a string key. makeRows lays the keys out
 * in sections, and the same keys attach the switch and folder button to their rows, pick the row
 * height and decide what a tap opens. The theme pages opened from here get this page as their
 * delegate and report an applied theme through refreshTheInterface. Behaviour shared with other
 * settings pages, such as the colour rows, comes from CThemeSettingsBase, whose overrides here
 * mostly call the base first and then add the background picture's part.
 */
#include "themes/screens/CThemeController.h"

#include "appearance/CEffectManager.h"
#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Switch.h"
#include "themes/engine/CUsedThemeDatas.h"

#include <QFile>
#include <QPainter>

CThemeController::CThemeController(const QString& nibName, QObject* parent)
    : CThemeSettingsBase(nibName, QStringLiteral("dressPersonality"), parent)
{
}

CThemeController* CThemeController::createThemeController()
{
    return new CThemeController(CFunction::changeNibName(QStringLiteral("CThemeController")));
}

// A key spelled differently here than in loadView, accessoryRowHeight or didSelectRowAtIndexPath
// loses its widget, height or action without any error.
QList<QStringList> CThemeController::makeRows() const
{
    return {{QStringLiteral("systheme"), QStringLiteral("shareMyTheme"), QStringLiteral("usedTheme")},
            {QStringLiteral("backGroup"), QStringLiteral("backColor"), QStringLiteral("backgroundSwitch")},
            {QStringLiteral("zhiColor"), QStringLiteral("zhiEdgeColor"), QStringLiteral("shadow"),
             QStringLiteral("statusBarStyle")},
            {QStringLiteral("textFont")}};
}

// Matched to the sections of makeRows by position, so both lists need the same length and order;
// now there are four of each.
QStringList CThemeController::headerKeys() const
{
    return {QStringLiteral("usefull"), QStringLiteral("background"), QStringLiteral("color"),
            QStringLiteral("effect")};
}

qreal CThemeController::accessoryRowHeight(const QString& key) const
{
    if (key == QLatin1String("backGroup"))
        return 71;
    return CThemeSettingsBase::accessoryRowHeight(key);
}

void CThemeController::loadView()
{
    CThemeSettingsBase::loadView();
    // The row widgets are children of the viewport, so they share the area in which the rows are
    // drawn.
    QWidget* over = m_TableView()->viewport();
    connect(m_RowWidgets.addSwitch(QStringLiteral("backgroundSwitch"), over), &QAbstractButton::toggled, this,
            [this](bool on) { changeBackgroundSwitch(on); });
    m_FolderButton = new platform::Button(over);
    m_FolderButton->setObjectName(QStringLiteral("m_ImageFolderButton"));
    m_FolderButton->setFixedSize(44, 44);
    CSkinManager::changeButtonToNoBorderAndImage_andTempImage(
        m_FolderButton, CImageManager::getOrCreatePubColorImage(QStringLiteral("node/folder_filled.png"), true));
    connect(m_FolderButton, &QAbstractButton::clicked, this, [this] { openImageFolder(); });
    m_RowWidgets.add(QStringLiteral("backGroup"), m_FolderButton);
}

void CThemeController::cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                                             platform::TableViewCell& cell)
{
    CThemeSettingsBase::cellForRowAtIndexPath(tableView, indexPath, cell);
    if (rowKey(indexPath) != QLatin1String("backGroup"))
        return;
    // The picture's thumbnail on the border colour, left of the folder button.
    cell.selectable = true;
    CSkinManager* skin = CSkinManager::getSkinManager();
    const QImage thumb = skin->backImageSmall();
    const QColor border = skin->borderColor();
    // The painter set by the base is kept and run first, so the thumbnail is drawn over the usual
    // row. Picture and border colour are captured by value: a cell shows a new picture only once
    // it has been built again, as reloadData does.
    auto previous = cell.paint;
    cell.paint = [previous, thumb, border](QPainter& p, const QRect& rect, bool highlighted) {
        if (previous)
            previous(p, rect, highlighted);
        const int h = rect.height() - 12;
        // The width follows the picture's proportions up to twice the height. In a row 71 high h
        // is 59: a 300 x 150 picture gets 300 * 59 / 150 = 118, just the limit, and a 320 x 480
        // one gets 39. Without a picture the box is a square of border colour, and the height
        // check avoids a division by zero.
        const int w = thumb.isNull() || thumb.height() == 0 ? h : std::min(2 * h, thumb.width() * h / thumb.height());
        // Counted from the right edge: a margin of 15, the folder button's 44, a gap of 10, then
        // the thumbnail. Changing the button's fixed size in loadView means changing the 44 here.
        const QRect r(rect.right() - 15 - 44 - 10 - w, rect.top() + 6, w, h);
        p.fillRect(r, border);
        if (!thumb.isNull())
            p.drawImage(r, thumb);
    };
}

void CThemeController::setSwitchesFromSettings()
{
    // The base sets its own switches first. The background switch is then taken from the skin
    // manager, and skipped if it does not exist.
    CThemeSettingsBase::setSwitchesFromSettings();
    if (platform::Switch* s = m_IsBackGroundColorOrImage())
        s->setOn(CSkinManager::getSkinManager()->getBackGroundUseImage());
}

void CThemeController::didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
    const QString key = rowKey(indexPath);
    // Colour rows are handled by the base, and true means the tap is done with. Of the remaining
    // keys, those without a branch below do nothing when tapped.
    if (openColorRow(key))
        return;
    if (key == QLatin1String("systheme")) {
        CEffectManager::presentViewControllerEffect(CSystemThemeController::createSystemThemeController(this), this);
    } else if (key == QLatin1String("shareMyTheme")) {
        CEffectManager::presentViewControllerEffect(CColorThemeController::createColorThemeController(this), this);
    } else if (key == QLatin1String("usedTheme")) {
        CEffectManager::presentViewControllerEffect(CUsedThemeController::createUsedThemeController(this), this);
    } else if (key == QLatin1String("backGroup")) {
        // The user's saved copy is edited in place; the built-in picture is not.
        const QString saved = CFunction::getSaveImagePath(CFunction::changeBackImage());
        CUseOpForPubFuncs::editImage(CSkinManager::getSkinManager()->backFullImage(), this,
                                     QFile::exists(saved) ? saved : QString());
    } else if (key == QLatin1String("textFont")) {
        // Set before the font page opens, so that the kind of font is already known when a choice
        // comes back to this page.
        m_TextFontType = kInterfaceFont;
        CUseOpForPubFuncs::showFontController(this, this);
    }
}

void CThemeController::backColorChanged()
{
    if (platform::Switch* s = m_IsBackGroundColorOrImage())
        s->setOn(false);
}

// Reached through the switch's toggled signal. The setting is changed first, because the reloaded
// rows and the redrawn background depend on it.
void CThemeController::changeBackgroundSwitch(bool on)
{
    CSkinManager::getSkinManager()->setBackGroundUseImage(on, true);
    m_TableView()->reloadData();
    redrawBackground();
}

void CThemeController::openImageFolder()
{
    CUseOpForPubFuncs::showFileSystem(CFunction::getSaveUsedBackImagePath(), true, false, this);
}

// Repeats the folder button's styling from loadView, since its image is made in the theme's colour
// and has to be fetched again after a change.
void CThemeController::restyleOwnControls()
{
    CSkinManager::changeButtonToNoBorderAndImage_andTempImage(
        m_FolderButton, CImageManager::getOrCreatePubColorImage(QStringLiteral("node/folder_filled.png"), true));
}

void CThemeController::refreshTheInterface()
{
    redrawBackground();
    changeTextColor();
}

void CThemeController::gotoBackDoSomething()
{
    CUsedThemeDatas::clearUsedThemeDatas();
}
