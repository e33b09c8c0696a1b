#pragma once
#include "foundation/shell/CBaseViewControllerForAdShow.h"

#include <QPointer>

#include "readers/screens/CWebBrowserView.h"

// The browser presented over another screen: the same tabs, address field,
// bookmarks, PDF and share as the browser tab, opening an address or
// showing HTML text; leaving it stops every tab.
class CWebViewControllerPop : public CBaseViewControllerForAdShow {
    Q_OBJECT
public:
    static CWebViewControllerPop* createWebViewControllerPop(const QString& url);
    explicit CWebViewControllerPop(QObject* parent = nullptr);

    CWebBrowserView* browser() const { return m_Browser; }
    QString m_UrlString;
    QString m_HtmlText;
    QString m_UrlForHtmlText;

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void gotoBackDoSomething() override;
    void stopAllTabs();

protected:
    QPointer<CWebBrowserView> m_Browser;
};
