#pragma once
#include "themes/screens/CColorThemeController.h"
#include "themes/screens/CSystemThemeController.h"
#include "themes/screens/CThemeSettingsBase.h"
#include "themes/screens/CUsedThemeController.h"

namespace platform {
class Button;
}

// The theme settings page: the shared, own and used themes, the background
// picture or colour, the text and accent colours, text shadow, status bar
// style and the interface font.
class CThemeController : public CThemeSettingsBase,
                         public CSysThemeControllerDelegate,
                         public CUsedThemeControllerDelegate,
                         public CColorThemeControllerDelegate {
    Q_OBJECT
public:
    static CThemeController* createThemeController();
    explicit CThemeController(const QString& nibName = QStringLiteral("CThemeController"), QObject* parent = nullptr);

    platform::Switch* m_IsBackGroundColorOrImage() const
    {
        return m_RowWidgets.switchForKey(QStringLiteral("backgroundSwitch"));
    }
    platform::Button* m_ImageFolderButton() const { return m_FolderButton; }

    void loadView() override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    void setSwitchesFromSettings() override;
    void gotoBackDoSomething() override;

    // Redraw and tell every screen of the background, then restyle.
    void refreshTheInterface() override;
    void doRefreshTextColorFontSize() override { changeTextColor(); }

protected:
    QList<QStringList> makeRows() const override;
    QStringList headerKeys() const override;
    int spacedSections() const override { return 3; }
    qreal accessoryRowHeight(const QString& key) const override;
    void backColorChanged() override;
    void restyleOwnControls() override;

private:
    void changeBackgroundSwitch(bool on);
    void openImageFolder();
    platform::Button* m_FolderButton = nullptr;
};
