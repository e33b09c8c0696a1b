#pragma once
#include "readers/screens/CWebPage.h"

// The page of the CHM reader: pages of the help file and the web, never a
// local file; windows it opens load here; its dialogs are answered at once
// without being shown.
class CHMWebPage : public CWebPage {
    Q_OBJECT
public:
    explicit CHMWebPage(QObject* parent = nullptr);

    static bool isAllowedNavigation(const QUrl& url);

protected:
    // Pages come from the file: a missing one leaves the page shown.
    bool showsLoadFailedPage(const QWebEngineLoadingInfo&) const override { return false; }
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override {}
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override { return false; }
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override
    {
        return false;
    }
};
