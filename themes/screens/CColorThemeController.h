#pragma once
#include "foundation/ui/CNotifyDelegate.h"
#include "platform/widgets/AlertController.h"
#include "themes/screens/CThemeSettingsBase.h"

#include <QPointer>

class CLineNumTextViewForTheme;
namespace platform {
class BarButtonItem;
}

// The opener of the theme editor, told after the look changed.
class CColorThemeControllerDelegate {
public:
    virtual ~CColorThemeControllerDelegate() = default;
    virtual void doRefreshTextColorFontSize() = 0;
};

// The theme editor: every part of the current look with a code preview, and
// the upload of the look as a shared theme.
class CColorThemeController : public CThemeSettingsBase, public CNotifyDelegate {
    Q_OBJECT
public:
    // The opener outlives the page.
    static CColorThemeController* createColorThemeController(CColorThemeControllerDelegate* delegate);
    explicit CColorThemeController(const QString& nibName = QStringLiteral("CColorThemeController"),
                                   QObject* parent = nullptr);

    CLineNumTextViewForTheme* m_LineNumTextView() const { return m_Preview; }
    platform::BarButtonItem* m_SubmitBarButtonItem() const { return m_SubmitItem; }
    CColorThemeControllerDelegate* m_Delegate = nullptr;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    void sureChooseColor(const QColor& color) override;
    void changeTextFont(const QString& fontName, int fontSize) override;

    // The preview takes the current colours and fonts.
    void refreshPreview();

    // Uploads the current look: asks for an e-mail address when none is
    // kept, refuses a theme that is listed already.
    void startUpload();
    void sendTheme(const QString& email);
    void updateColorResult(const QByteArray& body);
    void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) override;
    platform::AlertController* m_EmailAlert() const { return m_AskEmail; }

protected:
    QList<QStringList> makeRows() const override;
    QStringList headerKeys() const override;
    int spacedSections() const override { return 2; }
    qreal accessoryRowHeight(const QString& key) const override;
    void restyleOwnControls() override;

private:
    void askEmail(const char* key);

    CLineNumTextViewForTheme* m_Preview = nullptr;
    platform::BarButtonItem* m_SubmitItem = nullptr;
    QPointer<platform::AlertController> m_AskEmail;
};
