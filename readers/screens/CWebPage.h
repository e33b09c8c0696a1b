#pragma once
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>

#include <functional>

class QAuthenticator;
class QEventLoop;
class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineSettings;
namespace platform {
class AlertController;
class ViewController;
}

// The page of one browser tab. It loads only what the browser allows, shows
// the page's alert, confirm and prompt as our alerts over the browser screen
// (offering to stop them after three in a row), asks the user for the name
// and password a site or proxy wants (keeping neither), and hands windows
// the page opens to the browser as new tabs.
class CWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    // The one profile of the browser: nothing kept on disk, downloads
    // declined, the app's name in the user agent.
    static QWebEngineProfile* browserProfile();
    // The settings the app's pages share: windows by script, no reach from
    // local content to files or the web, sound only after a user action,
    // no full screen.
    static void applyPageSettings(QWebEngineSettings* settings);
    // http, https, file inside the document folder or the resources
    // (followed through links), and an empty page.
    static bool isAllowedUrl(const QUrl& url);
    // The user agent's addition.
    static QString applicationName();
    // A load that ended without reaching the page (no network, no such
    // host, refused, bad certificate), not one stopped or replaced.
    static bool isUnreachable(const QWebEngineLoadingInfo& info);
    // The page shown in its place: what happened, the address, a link to
    // try again and the engine's reason, in the interface's language.
    static QString loadFailedHtml(const QUrl& url, const QString& reason);

    explicit CWebPage(QObject* parent = nullptr);
    // A page of another profile (the readers' own).
    CWebPage(QWebEngineProfile* profile, QObject* parent);
    ~CWebPage() override;

    // The screen the page's dialogs are shown over.
    void setPresenter(std::function<platform::ViewController*()> presenter) { m_Presenter = std::move(presenter); }
    // Makes the page of the tab a window the page opens goes into.
    void setNewWindowHandler(std::function<CWebPage*()> handler) { m_NewWindow = std::move(handler); }
    // Shows HTML text with a base address.
    void showHtml(const QString& html, const QUrl& baseUrl);
    // Whether the page shown is the one of loadFailedHtml (its address is
    // the one that failed), until the next navigation.
    bool showsLoadFailure() const { return m_ShowsLoadFailure; }

    // The page's dialogs answer at once from now on (a left screen, a
    // closed tab); an open one is closed as if cancelled.
    void stopDialogs();
    bool isInDialog() const { return m_DialogLoop != nullptr; }
    bool dialogsStopped() const { return m_DialogsStopped; }
    // Runs after the open dialog ends (at once when none is open).
    void afterDialog(std::function<void()> job);

    // How many dialogs in a row are shown before the page is offered to be
    // stopped.
    static constexpr int kDialogsBeforeOffer = 3;

protected:
    // Whether a failed load is replaced by the page of loadFailedHtml.
    virtual bool showsLoadFailedPage(const QWebEngineLoadingInfo& info) const { return isUnreachable(info); }
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;

private:
    // A site or proxy asks who the user is: the name and password typed
    // into our alert answer it; cancel leaves the request unanswered.
    void answerAuthentication(const QUrl& requestUrl, QAuthenticator* authenticator);
    void answerProxyAuthentication(const QUrl& requestUrl, QAuthenticator* authenticator, const QString& proxyHost);
    void askLogin(const QString& title, const QString& message, QAuthenticator* authenticator);
    // Shows the alert and waits for its answer; false when the page's
    // dialogs are stopped (nothing shown).
    bool runDialog(platform::AlertController* alert);
    bool offerToStopDialogs();
    // A button that ends the dialog's wait after its handler.
    void addDialogAction(platform::AlertController* alert, const QString& title, int style,
                         std::function<void()> handler);

    std::function<platform::ViewController*()> m_Presenter;
    std::function<CWebPage*()> m_NewWindow;
    QEventLoop* m_DialogLoop = nullptr;
    QPointer<platform::AlertController> m_OpenAlert;
    std::function<void()> m_AfterDialog;
    int m_DialogsInRow = 0;
    bool m_DialogsStopped = false;
    bool m_HtmlPending = false;
    bool m_ShowsLoadFailure = false;
};
