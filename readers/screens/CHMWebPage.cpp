#include "readers/screens/CHMWebPage.h"

#include "readers/screens/MyURLSchemeHandler.h"

#include <QPointer>
#include <QWebEngineProfile>

CHMWebPage::CHMWebPage(QObject* parent) : CWebPage(MyURLSchemeHandler::chmProfile(), parent) {}

bool CHMWebPage::isAllowedNavigation(const QUrl& url)
{
    // The same places its requests may go, less what only sub-resources use.
    const QString scheme = url.scheme().toLower();
    return MyURLSchemeHandler::isAllowedRequest(url) && scheme != QLatin1String("blob")
           && scheme != QLatin1String("data");
}

bool CHMWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!isAllowedNavigation(url))
        return false;
    // Frames of a page load in the page itself.
    if (!isMainFrame && type == NavigationTypeLinkClicked) {
        load(url);
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* CHMWebPage::createWindow(WebWindowType)
{
    // A stand-in that hands its first address to this page and goes away.
    auto* standIn = new QWebEnginePage(profile(), this);
    QPointer<CHMWebPage> self(this);
    connect(standIn, &QWebEnginePage::urlChanged, this, [self, standIn](const QUrl& url) {
        if (url.isEmpty())
            return;
        if (self && isAllowedNavigation(url))
            self->load(url);
        standIn->deleteLater();
    });
    return standIn;
}
