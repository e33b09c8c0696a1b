/*
 * Runs a settings table whose rows are known by string keys: the key selects a row's text, height,
 * swatch and overlaid widget. loadView builds the key table and then the switches and small colour
 * wheels, which float over the table's viewport and are placed again after reloads, layout and
 * scrolling. A colour picked on a wheel or in the full chooser ends in sureChooseColor, which
 * reads the edit type set just before. Changes to text colours, shadow or interface font go on to
 * changeTextColor, which restyles this page and then notifies the others.
 */
#include "themes/screens/CThemeSettingsBase.h"

#include "appearance/CImageManager.h"
#include "appearance/CMyUseCell.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "appearance/HSCButton.h"
#include "appearance/MyNavigationBar.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "platform/widgets/ColorWheel.h"
#include "platform/core/Device.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/Switch.h"

#include <QPointer>
#include <QSignalBlocker>

#include <utility>

namespace {

QString themeSettingText(const QString& key)
{
    return CLanguageManager::getGlobalValueByKey(key);
}

bool isColorRowKey(const QString& key)
{
    // These three rows get a swatch, a wheel and a taller height; their keys also appear in
    // loadView, openColorRow and cellForRowAtIndexPath, and must stay the same there.
    return key == QLatin1String("backColor") || key == QLatin1String("zhiColor")
           || key == QLatin1String("zhiEdgeColor");
}

} // namespace

CThemeSettingsBase::CThemeSettingsBase(const QString& nibName, const QString& titleKey, QObject* parent)
    : CBaseViewControllerForGroupTableView(nibName, parent), m_TitleKey(titleKey)
{
}

QString CThemeSettingsBase::rowKey(const platform::IndexPath& indexPath) const
{
    // value() gives an empty list or string when out of range, so an unknown index path yields an
    // empty key.
    return m_Rows.value(indexPath.section).value(indexPath.row);
}

platform::IndexPath CThemeSettingsBase::indexPathOfKey(const QString& key, int section) const
{
    for (int s = 0; s < m_Rows.size(); ++s) {
        // A negative section searches them all; otherwise just the given one counts. A missing key
        // gives {-1, -1}, which callers must check.
        if (section >= 0 && s != section)
            continue;
        const int r = int(m_Rows[s].indexOf(key));
        if (r >= 0)
            return {s, r};
    }
    return {-1, -1};
}

void CThemeSettingsBase::loadView()
{
    // Filled before the base class loads its view, so the row counts are right from the first
    // query. It cannot move to the constructor, where a virtual call would not reach the derived
    // page.
    m_Rows = makeRows();
    CBaseViewControllerForGroupTableView::loadView();
    // The widgets are children of the viewport because place() works from its rectangle.
    QWidget* over = m_TableView()->viewport();
    QPointer<CThemeSettingsBase> self(this);
    connect(m_RowWidgets.addSwitch(QStringLiteral("shadow"), over), &QAbstractButton::toggled, this,
            [this](bool on) { changeShadowSwitch(on); });
    connect(m_RowWidgets.addSwitch(QStringLiteral("statusBarStyle"), over), &QAbstractButton::toggled, this,
            [this](bool on) { changeStatusBarSwitch(on); });
    m_BackWheel = addWheel(QStringLiteral("backColor"), over);
    m_WordWheel = addWheel(QStringLiteral("zhiColor"), over);
    m_EdgeWheel = addWheel(QStringLiteral("zhiEdgeColor"), over);
    refreshWheels();
    // The overlaid widgets are not part of the cells, so each scroll has to move them along.
    connect(m_TableView(), &platform::TableView::didScroll, this, [this] { placeRowWidgets(); });
}

platform::ColorWheel* CThemeSettingsBase::addWheel(const QString& key, QWidget* over)
{
    auto* wheel = new platform::ColorWheel(over);
    wheel->setObjectName(key + QStringLiteral("Wheel"));
    wheel->setFixedSize(kInlineWheelSize, kInlineWheelSize);
    wheel->setToolTip(themeSettingText(key));
    // One handler serves the three wheels; the captured pointer tells it which was used.
    connect(wheel, &platform::ColorWheel::colorPickerTouchEndChangeSelection, this,
            [this, wheel] { colorPickerTouchEndChangeSelection(wheel); });
    // Not filling the row, but placed left of the swatch. The fixed size set above is what place()
    // will use.
    m_RowWidgets.add(key, wheel, false, true);
    return wheel;
}

void CThemeSettingsBase::refreshWheels()
{
    CSkinManager* skin = CSkinManager::getSkinManager();
    for (auto [wheel, color] : {std::pair{m_BackWheel, skin->backColor()}, std::pair{m_WordWheel, skin->themeTextColor()},
                                std::pair{m_EdgeWheel, skin->themeTextEdgeColor()}}) {
        // The wheels are null until loadView has created them.
        if (!wheel)
            continue;
        // The small wheels have no brightness slider: they show full
        // brightness, the marker at the colour's hue and saturation.
        const QSignalBlocker quiet(wheel);
        // With signals blocked, this update cannot come back as a choice made by the user.
        wheel->setSelectionColor(color);
        wheel->setBrightness(1);
    }
}

void CThemeSettingsBase::colorPickerTouchEndChangeSelection(platform::ColorWheel* wheel)
{
    // The edit type has to be set before sureChooseColor, which has no other way to know the
    // target. An unknown wheel changes nothing.
    if (wheel == m_BackWheel)
        m_EditColorType = kEditBackColor;
    else if (wheel == m_EdgeWheel)
        m_EditColorType = kEditEdgeColor;
    else if (wheel == m_WordWheel)
        m_EditColorType = kEditTextColor;
    else
        return;
    // toRgb() gives the skin an RGB colour whichever colour model the wheel works in.
    sureChooseColor(wheel->selectionColor().toRgb());
}

void CThemeSettingsBase::viewDidLoad()
{
    CBaseViewControllerForGroupTableView::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(themeSettingText(m_TitleKey), m_NavigationItem());
    CSkinManager::changeTableSeparatorLineAndColor(m_TableView());
    setSwitchesFromSettings();
    m_TableView()->reloadData();
    // Comes after the reload, since the positions are read from the table's row rectangles.
    placeRowWidgets();
}

void CThemeSettingsBase::viewWillAppear(bool animated)
{
    CBaseViewControllerForGroupTableView::viewWillAppear(animated);
    // Settings, colours and row heights may have changed while another page was showing, so all of
    // it is read again.
    setSwitchesFromSettings();
    m_TableView()->reloadData();
    refreshWheels();
    placeRowWidgets();
}

void CThemeSettingsBase::viewWillLayoutSubviews()
{
    CBaseViewControllerForGroupTableView::viewWillLayoutSubviews();
    placeRowWidgets();
}

void CThemeSettingsBase::placeRowWidgets()
{
    m_RowWidgets.place(m_TableView(), m_Rows);
}

void CThemeSettingsBase::setSwitchesFromSettings()
{
    CGlobals* g = CGlobals::getGlobals();
    if (platform::Switch* s = m_IsNeedShadow())
        s->setOn(g->getIsNeedShadow());
    // A non-zero style shows as on, while changeStatusBarSwitch writes back just 1 or 0.
    if (platform::Switch* s = m_StatusBarStyle())
        s->setOn(g->getStatusBarStyle() != 0);
}

int CThemeSettingsBase::numberOfSectionsInTableView(platform::TableView*)
{
    return int(m_Rows.size());
}

int CThemeSettingsBase::numberOfRowsInSection(platform::TableView*, int section)
{
    return int(m_Rows.value(section).size());
}

void CThemeSettingsBase::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                               platform::TableViewCell& cell)
{
    CSkinManager* skin = CSkinManager::getSkinManager();
    const QString key = rowKey(indexPath);
    CMyUseCell row;
    row.flushMyCellDo();
    if (m_RowWidgets.forKey(key) || isColorRowKey(key))
        row.setSwitchRow();
    // Has to follow setSwitchRow: a colour row carries a wheel, yet must still react to a click
    // outside it to open the full chooser.
    if (isColorRowKey(key))
        row.selectable = true;
    // Counts rows through the whole table so that marker colours run on across sections: with 3
    // rows in section 0, row 1 of section 1 is number 4.
    int number = indexPath.row;
    for (int s = 0; s < indexPath.section; ++s)
        number += int(m_Rows.value(s).size());
    row.setMarker(skin->cellPointcolor(number));
    row.text = key.isEmpty() ? QString() : themeSettingText(key);
    // The swatch comes after marker and text, because addSwatch wraps the paint function the row
    // has by then.
    if (key == QLatin1String("backColor"))
        CThemePageSupport::addSwatch(row, skin->backColor());
    else if (key == QLatin1String("zhiColor"))
        CThemePageSupport::addSwatch(row, skin->themeTextColor());
    else if (key == QLatin1String("zhiEdgeColor"))
        CThemePageSupport::addSwatch(row, skin->themeTextEdgeColor());
    // Copies just the TableViewCell part; a setting held in CMyUseCell alone would not reach the
    // table.
    cell = row;
}

QWidget* CThemeSettingsBase::viewForHeaderInSection(platform::TableView*, int section)
{
    const QString key = headerKeys().value(section);
    // A section with an empty or missing header key gets no header view.
    return key.isEmpty() ? nullptr : CReInterface::getSectionView(themeSettingText(key));
}

qreal CThemeSettingsBase::heightForHeaderInSection(platform::TableView*, int)
{
    // 30 on a pad and 20 elsewhere, plus the allowance for the interface text size.
    return CSkinManager::addTheHeightUseTextSizeForTableSection() + 30 - (platform::Device::isPad() ? 0 : 10);
}

qreal CThemeSettingsBase::heightForFooterInSection(platform::TableView* tableView, int section)
{
    // Sections numbered below spacedSections() get a full gap: with 3, sections 0, 1 and 2. Later
    // ones get a footer of 1.
    if (section < spacedSections())
        return countHeadSectionHeight(tableView, section);
    return 1;
}

qreal CThemeSettingsBase::accessoryRowHeight(const QString& key) const
{
    // 62 leaves room for the full 36-high swatch with its margins. 0 asks for the normal row
    // height.
    return isColorRowKey(key) ? 62 : 0;
}

qreal CThemeSettingsBase::heightForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath)
{
    const qreal h = accessoryRowHeight(rowKey(indexPath));
    return h > 0 ? h + CSkinManager::addTheHeightUseTextSizeForCell() : normalRowHeight();
}

void CThemeSettingsBase::chooseColor(int editColorType)
{
    CSkinManager* skin = CSkinManager::getSkinManager();
    // A type that is neither background nor edge counts as text colour, as in sureChooseColor.
    const QColor start = editColorType == kEditBackColor   ? skin->backColor()
                         : editColorType == kEditEdgeColor ? skin->themeTextEdgeColor()
                                                           : skin->themeTextColor();
    // The chooser may answer after this page is gone; the guarded pointer then makes the answer do
    // nothing.
    QPointer<CThemeSettingsBase> self(this);
    CUseOpForPubFuncs::showChooseColorController(this, start, [self, editColorType](const QColor& color) {
        if (!self)
            return;
        // Set when the answer arrives, not when the chooser opens, because using a wheel in
        // between would change the shared field.
        self->m_EditColorType = editColorType;
        self->sureChooseColor(color);
    });
}

bool CThemeSettingsBase::openColorRow(const QString& key)
{
    if (key == QLatin1String("backColor"))
        chooseColor(kEditBackColor);
    else if (key == QLatin1String("zhiColor"))
        chooseColor(kEditTextColor);
    else if (key == QLatin1String("zhiEdgeColor"))
        chooseColor(kEditEdgeColor);
    else
        return false;
    // True tells the caller that the click is dealt with; false leaves other keys to it.
    return true;
}

void CThemeSettingsBase::sureChooseColor(const QColor& color)
{
    CSkinManager* skin = CSkinManager::getSkinManager();
    if (m_EditColorType == kEditBackColor) {
        // Choosing a colour switches the background picture off first. backColorChanged then runs
        // before the skin gets the new colour, so an override still reads the old one there.
        skin->setBackGroundUseImage(false, true);
        backColorChanged();
        skin->changeBackColor(color, true);
        m_TableView()->reloadData();
        refreshWheels();
        redrawBackground();
        // A new background needs no restyling of texts and controls, so this path skips
        // changeTextColor.
        return;
    }
    if (m_EditColorType == kEditEdgeColor)
        skin->changeTextEdgeColor(color, true);
    else
        skin->changeTextColor(color, true);
    m_TableView()->reloadData();
    changeTextColor();
}

void CThemeSettingsBase::redrawBackground()
{
    view()->update();
    MyNavigationBar::didChangeBackImageForIOS7(m_NavigationBar());
    CUserOpToFlush::flushBackView();
}

void CThemeSettingsBase::changeTextColor()
{
    // Without a loaded view there is no table to restyle; the other screens are not notified
    // either.
    if (!isViewLoaded())
        return;
    changeTheBackOrCloseButton();
    HSCButton::changeHscButtonColor();
    m_TableView()->reloadData();
    CSkinManager::changeTableSeparatorLineAndColor(m_TableView());
    CReInterface::changeNavigationBarTitleNormal(themeSettingText(m_TitleKey), m_NavigationItem());
    m_RowWidgets.setSwitchTint(CSkinManager::getSkinManager()->textEdgeColor());
    refreshWheels();
    restyleOwnControls();
    // Placed last on this page, since the reload and the restyled controls can change row heights
    // and widget sizes.
    placeRowWidgets();
    CUserOpToFlush::flushTextColor();
}

void CThemeSettingsBase::changeShadowSwitch(bool on)
{
    // Stored first, because changeTextShadow is passed no value.
    CGlobals::getGlobals()->setIsNeedShadow(on, true);
    CSkinManager::getSkinManager()->changeTextShadow();
    changeTextColor();
}

void CThemeSettingsBase::changeStatusBarSwitch(bool on)
{
    // The desktop has no status bar to restyle; the setting travels with
    // the theme.
    CGlobals::getGlobals()->setTheStatusBarStyle(on ? 1 : 0, true);
}

QString CThemeSettingsBase::getFontName()
{
    // m_TextFontType chooses between the code font in the global settings and the interface font
    // in the skin. The size getters and changeTextFont branch on it in the same way, so a new type
    // has to be added to each.
    if (m_TextFontType == kCodeFont)
        return CGlobals::getGlobals()->getTextFontName();
    return CSkinManager::getSkinManager()->getTextFontName();
}

int CThemeSettingsBase::getFontSize()
{
    if (m_TextFontType == kCodeFont)
        return CGlobals::getGlobals()->getTextFont();
    return CSkinManager::getSkinManager()->textFontSizeBase();
}

int CThemeSettingsBase::getEndFontSize()
{
    // The largest size offered is 34 for code; interface text stops at 22 unless the device is a
    // pad.
    if (m_TextFontType == kCodeFont)
        return 34;
    return platform::Device::isPad() ? 34 : 22;
}

void CThemeSettingsBase::changeTextFont(const QString& fontName, int fontSize)
{
    if (m_TextFontType == kCodeFont) {
        // The code font is not used for this page's own controls, so it is stored and announced
        // without a restyle. The interface font below goes through changeTextColor instead.
        CGlobals::getGlobals()->setTextFontName(fontName, fontSize, true);
        CUserOpToFlush::flushHadChangeColorOrFont();
        return;
    }
    CSkinManager::getSkinManager()->setTextFontName(fontName, fontSize, true);
    changeTextColor();
}
