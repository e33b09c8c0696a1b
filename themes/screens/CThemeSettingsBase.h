#pragma once
#include "foundation/shell/CBaseViewControllerForGroupTableView.h"
#include "foundation/shell/CFontEditControllerDelegate.h"
#include "themes/screens/CThemePageSupport.h"

#include <QColor>
#include <QStringList>

namespace platform {
class ColorWheel;
}

// What the theme settings page and the theme editor share: rows by key with
// section headers, colour swatches and the shadow and status-bar switches,
// choosing colours and the interface font, and restyling after a change.
class CThemeSettingsBase : public CBaseViewControllerForGroupTableView, public CFontEditControllerDelegate {
    Q_OBJECT
public:
    // The colour an open chooser edits.
    enum EditColorType { kEditTextColor = 1, kEditEdgeColor = 2, kEditBackColor = 3 };
    // The font an open font page edits.
    enum TextFontType { kInterfaceFont = 1, kCodeFont = 2 };
    static constexpr int kInlineWheelSize = 54;

    explicit CThemeSettingsBase(const QString& nibName, const QString& titleKey, QObject* parent = nullptr);

    const QList<QStringList>& m_TableValues() const { return m_Rows; }
    QString rowKey(const platform::IndexPath& indexPath) const;
    platform::IndexPath indexPathOfKey(const QString& key, int section = -1) const;
    int m_EditColorType = kEditTextColor;
    int m_TextFontType = kInterfaceFont;

    platform::Switch* m_IsNeedShadow() const { return m_RowWidgets.switchForKey(QStringLiteral("shadow")); }
    platform::Switch* m_StatusBarStyle() const { return m_RowWidgets.switchForKey(QStringLiteral("statusBarStyle")); }
    // The small wheels beside the colour swatches.
    platform::ColorWheel* m_BackColorPickerColor() const { return m_BackWheel; }
    platform::ColorWheel* m_WordColorPicker() const { return m_WordWheel; }
    platform::ColorWheel* m_EdgeColorPicker() const { return m_EdgeWheel; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    int numberOfSectionsInTableView(platform::TableView* tableView) override;
    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    QWidget* viewForHeaderInSection(platform::TableView* tableView, int section) override;
    qreal heightForHeaderInSection(platform::TableView* tableView, int section) override;
    qreal heightForFooterInSection(platform::TableView* tableView, int section) override;
    qreal heightForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;

    // Opens the colour chooser on the colour of a kind.
    void chooseColor(int editColorType);
    // Opens the chooser when the row key is a colour row; false otherwise.
    bool openColorRow(const QString& key);
    // A wheel's touch ended: its colour becomes the colour of its kind.
    void colorPickerTouchEndChangeSelection(platform::ColorWheel* wheel);
    // The wheels' markers follow the current colours.
    void refreshWheels();
    // A colour was chosen for the kind in m_EditColorType.
    virtual void sureChooseColor(const QColor& color);
    // The switches follow the settings.
    virtual void setSwitchesFromSettings();
    // Restyles the page, then tells every screen.
    virtual void changeTextColor();
    // Redraws the page's view and bar and tells every screen of the new
    // background.
    void redrawBackground();

    // The font page (interface font unless m_TextFontType says code font).
    QString getFontName() override;
    int getFontSize() override;
    int getEndFontSize() override;
    void changeTextFont(const QString& fontName, int fontSize) override;

protected:
    // The rows and the section headers, by text key.
    virtual QList<QStringList> makeRows() const = 0;
    virtual QStringList headerKeys() const = 0;
    // Sections (from 0) whose footer gives room below them.
    virtual int spacedSections() const = 0;
    // The extra height of rows with accessories, by key; 0 for the base height.
    virtual qreal accessoryRowHeight(const QString& key) const;
    // After a background colour was set.
    virtual void backColorChanged() {}
    // What the page adds to the restyling before the broadcast.
    virtual void restyleOwnControls() {}
    void placeRowWidgets();
    void changeShadowSwitch(bool on);
    void changeStatusBarSwitch(bool on);
    QString titleKey() const { return m_TitleKey; }

    CThemeRowWidgets m_RowWidgets;

private:
    platform::ColorWheel* addWheel(const QString& key, QWidget* over);

    QList<QStringList> m_Rows;
    QString m_TitleKey;
    platform::ColorWheel* m_BackWheel = nullptr;
    platform::ColorWheel* m_WordWheel = nullptr;
    platform::ColorWheel* m_EdgeWheel = nullptr;
};
