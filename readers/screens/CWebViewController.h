#pragma once
#include "files/screens/GIAccordionViewControllerForCreateFileDelegate.h"
#include "foundation/shell/CBaseMainController.h"

#include <QPointer>

#include "readers/screens/CWebBrowserView.h"

// The web browser tab of the main tab bar: the browser body with its tabs,
// opening the start page; selected text runs in the execute panel or is
// saved as a new script.
class CWebViewController : public CBaseMainController, public GIAccordionViewControllerForCreateFileDelegate {
    Q_OBJECT
public:
    static CWebViewController* createWebViewController();
    explicit CWebViewController(QObject* parent = nullptr);

    CWebBrowserView* browser() const { return m_Browser; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void changeTextColor() override;
    void changeLanguage() override;
    void flushBackView() {}

    // Selected text.
    void showTheTextToSomeWhere();
    void doSaveTheSelectStrs();
    void doSearchSelectText() {}
    // Writes the waiting selection into the new file the picker named.
    void createFileWithFullPath(const QString& fullPath) override;
    const QString& m_CopySaveText() const { return m_SaveText; }

    // Starts saving a text as a new script: the picker over the script
    // folder (shared with the pop-up browser).
    static void saveTextAsScript(CAnimationViewController* over, GIAccordionViewControllerForCreateFileDelegate* delegate);
    // Writes text into the new file and opens it in the editor; an existing
    // file is left alone ("fileExits").
    static bool writeScript(const QString& fullPath, const QString& text, platform::ViewController* over);

private:
    QPointer<CWebBrowserView> m_Browser;
    QString m_SaveText;
};
