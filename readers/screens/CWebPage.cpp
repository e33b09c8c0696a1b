/*
 * Supplies the web page behind a browser tab: a shared engine profile, the check of which
 * addresses may open, an error page for failed loads, and the dialogs a page or server asks for.
 * Navigation passes through one filter that admits the page's own generated HTML and allowed
 * addresses and refuses the rest. Script dialogs first pass the repeat check; they and the sign-in
 * questions then go through a single blocking runner, which waits in a nested event loop and shows
 * one dialog at a time. Stopping dialogs ends that wait and makes later ones count as unanswered.
 */
#include "readers/screens/CWebPage.h"

#include "appearance/CNotifyController.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/AlertController.h"
#include "platform/core/PlatformPaths.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

QString webPageText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// The folder's real path with a closing slash; empty when it is not there.
QString canonicalFolder(const QString& path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    // The closing slash makes prefix tests stop at a folder boundary: with "/a/docs/" as the
    // folder, "/a/docs2/x" does not match.
    return real.isEmpty() ? QString() : real + QLatin1Char('/');
}

// The real path of a local file; for one not there yet, its folder's real
// path and its name.
QString canonicalTarget(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    // A missing file has no canonical path of its own, so links and ".." are resolved in its
    // folder and the name is added. If the folder is missing too, the result is empty and
    // isAllowedUrl refuses the address.
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + info.fileName();
}

// Both arguments must already be canonical. The folder ends in a slash and the target does not, so
// "/a/docs" plus a slash equals "/a/docs/" and the folder itself counts as inside. An empty folder
// has to be ruled out first, because every string starts with the empty string.
bool isInsideFolder(const QString& target, const QString& folder)
{
    return !folder.isEmpty() && (target + QLatin1Char('/') == folder || target.startsWith(folder));
}

} // namespace

QString CWebPage::applicationName()
{
    return QStringLiteral("Tarnvel");
}

// Makes the profile on the first call and returns the same one afterwards. The application object
// owns it, and the guarded pointer turns null when it is destroyed.
QWebEngineProfile* CWebPage::browserProfile()
{
    // Ends with the application, after the pages of the screens.
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        // Read once, when the engine starts with its first profile.
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        // A flag whose name already appears in the environment is left alone, so a value set from
        // outside wins. With nothing set, the first flag is added without a leading space and
        // later ones are separated by one.
        const auto addFlag = [&flags](const QByteArray& name, const QByteArray& flag) {
            if (!flags.contains(name))
                flags += (flags.isEmpty() ? "" : " ") + flag;
        };
        // At most two page processes, shared by the tabs: five tabs then
        // keep well inside the app's memory budget (bench/results/web.md).
        addFlag("--renderer-process-limit", "--renderer-process-limit=2");
        // Without the sandbox no zygote is needed, and its start is waited
        // for on the main thread as the engine starts (half a second): page
        // processes are then started by the engine's launcher thread.
        if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") || flags.contains("--no-sandbox"))
            addFlag("--no-zygote", "--no-zygote");
        // Has to come before the profile is constructed, since the engine reads the variable only
        // as it starts.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
        profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setHttpUserAgent(profile->httpUserAgent() + QLatin1Char(' ') + applicationName());
        applyPageSettings(profile->settings());
        // The browser has no downloads: nothing a page offers is written.
        QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                         [](QWebEngineDownloadRequest* download) {
                             download->cancel();
                             CNotifyController::notify(webPageText("webDownloadRefused"));
                         });
    }
    return profile;
}

void CWebPage::applyPageSettings(QWebEngineSettings* s)
{
    // Lets scripts open windows without a click; such requests arrive at createWindow, which
    // decides whether there is a page for them.
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
}

// Web addresses need a host, "about" is accepted only as "about:blank", and a file must have no
// host and lie in the documents or resources folder. Other schemes, "data" and "javascript" among
// them, are refused. Files are compared by real path, so a link inside documents that leads
// elsewhere is judged by where it leads.
bool CWebPage::isAllowedUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("about"))
        return url.path() == QLatin1String("blank");
    if (scheme != QLatin1String("file") || !url.host().isEmpty())
        return false;
    const QString target = canonicalTarget(url.toLocalFile());
    if (target.isEmpty())
        return false;
    return isInsideFolder(target, canonicalFolder(platform::PlatformPaths::documents()))
           || isInsideFolder(target, canonicalFolder(platform::PlatformPaths::resources()));
}

CWebPage::CWebPage(QObject* parent) : CWebPage(browserProfile(), parent) {}

CWebPage::CWebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
    // A new page, or the user going somewhere, starts the count again.
    connect(this, &QWebEnginePage::loadStarted, this, [this] { m_DialogsInRow = 0; });
    connect(this, &QWebEnginePage::authenticationRequired, this, &CWebPage::answerAuthentication);
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this, &CWebPage::answerProxyAuthentication);
    // A page that cannot be reached says so in the interface's language
    // instead of the engine's own page.
    settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus || !showsLoadFailedPage(info))
            return;
        // The failed address is passed as the base URL, so the generated page stands for that
        // address.
        showHtml(loadFailedHtml(info.url(), info.errorString()), info.url());
        m_ShowsLoadFailure = true;
    });
}

bool CWebPage::isUnreachable(const QWebEngineLoadingInfo& info)
{
    switch (info.errorDomain()) {
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
    case QWebEngineLoadingInfo::CertificateErrorDomain:
    case QWebEngineLoadingInfo::DnsErrorDomain:
    case QWebEngineLoadingInfo::FtpErrorDomain:
        return true;
    case QWebEngineLoadingInfo::InternalErrorDomain:
        // -3 is a load stopped by the user or replaced by another one.
        return info.errorCode() != -3;
    // Other domains, such as HTTP status errors, do not count as unreachable: there a server was
    // reached and did answer.
    default:
        return false;
    }
}

QString CWebPage::loadFailedHtml(const QUrl& url, const QString& reason)
{
    // The visible address leaves out a password, while the retry link carries the complete encoded
    // address.
    const QString address = url.toDisplayString().toHtmlEscaped();
    const QString href = url.toString(QUrl::FullyEncoded).toHtmlEscaped();
    // All six texts go into one arg call, which replaces the markers in a single pass. With
    // chained calls, an encoded space in the link, "%20", could be taken for a marker by the next
    // call.
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width\"><title>%1</title>"
                          "<style>body{font-family:sans-serif;margin:2em;color:#202020;background:#fff}"
                          "h1{font-size:1.4em}p{line-height:1.5}.address{word-break:break-all;color:#404040}"
                          ".reason{font-size:.8em;color:#595959}a{color:#0050b0}</style></head><body>"
                          "<h1>%1</h1><p>%2</p><p class=\"address\">%3</p><p><a href=\"%4\">%5</a></p>"
                          "<p class=\"reason\">%6</p></body></html>")
        .arg(webPageText("webLoadFailed").toHtmlEscaped(), webPageText("webLoadFailedWhy").toHtmlEscaped(), address,
             href, webPageText("webLoadFailedRetry").toHtmlEscaped(), reason.toHtmlEscaped());
}

CWebPage::~CWebPage()
{
    if (m_DialogLoop)
        m_DialogLoop->quit();
}

void CWebPage::showHtml(const QString& html, const QUrl& baseUrl)
{
    // Set before setHtml, because the engine loads the HTML as a "data" address that comes back
    // through acceptNavigationRequest, where this flag admits it.
    m_HtmlPending = true;
    setHtml(html, baseUrl);
}

bool CWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // The flag is used up here, so one showHtml admits one "data" request; a later one started by
    // the page falls through to isAllowedUrl and is refused. Returning early also keeps
    // m_ShowsLoadFailure set while the failure page itself loads.
    if (url.scheme() == QLatin1String("data") && std::exchange(m_HtmlPending, false) && isMainFrame)
        return true;
    if (isMainFrame)
        m_ShowsLoadFailure = false;
    if (isAllowedUrl(url))
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    // A refused subframe is dropped silently; only a refused main page gives a notice, with the
    // address cut to 200 characters and its password removed.
    if (isMainFrame)
        CNotifyController::notify(webPageText("webUrlRefused") + QStringLiteral(": ")
                                  + url.toDisplayString(QUrl::RemovePassword).left(200));
    return false;
}

QWebEnginePage* CWebPage::createWindow(WebWindowType)
{
    // Returning null tells the engine that no window is opened.
    return m_NewWindow ? m_NewWindow() : nullptr;
}

void CWebPage::stopDialogs()
{
    // Set before the loop is ended, so that runDialog finds it when it resumes and reports the
    // dialog as unanswered.
    m_DialogsStopped = true;
    if (m_OpenAlert)
        m_OpenAlert->dismissViewControllerAnimated(false);
    if (m_DialogLoop)
        m_DialogLoop->quit();
}

// Runs the job at once when no dialog is open, otherwise when runDialog has finished with the
// current one. One job is held: a second call during the same dialog replaces the first.
void CWebPage::afterDialog(std::function<void()> job)
{
    if (!m_DialogLoop) {
        job();
        return;
    }
    m_AfterDialog = std::move(job);
}

void CWebPage::addDialogAction(platform::AlertController* alert, const QString& title, int style,
                               std::function<void()> handler)
{
    // The handler stores the choice and then the loop is ended. Handlers may write to the caller's
    // local variables because the caller is still blocked in runDialog at that moment.
    alert->addAction(title, platform::AlertController::ActionStyle(style), [this, handler = std::move(handler)] {
        if (handler)
            handler();
        if (m_DialogLoop)
            m_DialogLoop->quit();
    });
}

// Takes over the alert, so callers must not use it afterwards. True means the wait was not cut
// short by stopDialogs; it does not say which button was chosen, so callers keep their own flag
// for that.
bool CWebPage::runDialog(platform::AlertController* alert)
{
    platform::ViewController* over = m_Presenter ? m_Presenter() : nullptr;
    // With dialogs stopped, no screen to show on, or another dialog still waiting, the alert is
    // deleted and never shown.
    if (m_DialogsStopped || !over || m_DialogLoop) {
        delete alert;
        return false;
    }
    // The page waits for its answer: the dialog is answered in a loop of
    // its own, and a closed tab or left screen ends it (stopDialogs).
    QEventLoop loop;
    m_DialogLoop = &loop;
    m_OpenAlert = alert;
    // An alert that goes away without any button being pressed must end the wait too, or the page
    // would stay blocked.
    connect(alert, &QObject::destroyed, &loop, &QEventLoop::quit);
    over->presentViewController(alert, false);
    loop.exec();
    // Cleared before the held job runs, so that the job may open a dialog of its own.
    m_DialogLoop = nullptr;
    const bool answered = !m_DialogsStopped;
    if (m_OpenAlert)
        m_OpenAlert->dismissViewControllerAnimated(false);
    ++m_DialogsInRow;
    if (std::function<void()> job = std::exchange(m_AfterDialog, nullptr))
        job();
    return answered;
}

// Returns true when the caller must not show its dialog. Below the limit it answers false at once;
// at the limit it asks the user, and going on gives the page another full run of dialogs before
// the next question.
bool CWebPage::offerToStopDialogs()
{
    if (m_DialogsStopped)
        return true;
    if (m_DialogsInRow < kDialogsBeforeOffer)
        return false;
    bool stop = false;
    auto* ask = new platform::AlertController(QString(), webPageText("webDialogFlood"));
    addDialogAction(ask, webPageText("webStopDialogs"), int(platform::AlertController::ActionStyle::Destructive),
                    [&stop] { stop = true; });
    addDialogAction(ask, webPageText("webAllowDialogs"), int(platform::AlertController::ActionStyle::Cancel), {});
    const bool answered = runDialog(ask);
    // The question itself went through runDialog and was counted, so the count is reset after it
    // rather than before.
    m_DialogsInRow = 0;
    // A question that was cut short or could not be shown is treated like a choice to stop.
    if (stop || !answered)
        m_DialogsStopped = true;
    return m_DialogsStopped;
}

void CWebPage::javaScriptAlert(const QUrl&, const QString& msg)
{
    if (offerToStopDialogs())
        return;
    auto* alert = new platform::AlertController(QStringLiteral("HTML的弹出框"), msg);
    addDialogAction(alert, QStringLiteral("OK"), int(platform::AlertController::ActionStyle::Default), {});
    runDialog(alert);
}

bool CWebPage::javaScriptConfirm(const QUrl&, const QString& msg)
{
    if (offerToStopDialogs())
        return false;
    bool ok = false;
    auto* alert = new platform::AlertController(QString(), msg);
    addDialogAction(alert, QStringLiteral("Cancel"), int(platform::AlertController::ActionStyle::Cancel), {});
    addDialogAction(alert, QStringLiteral("OK"), int(platform::AlertController::ActionStyle::Default),
                    [&ok] { ok = true; });
    // Cancel also makes runDialog return true, hence the second test; ok is read only after the
    // dialog has ended.
    return runDialog(alert) && ok;
}

bool CWebPage::javaScriptPrompt(const QUrl&, const QString& msg, const QString& defaultValue, QString* result)
{
    if (offerToStopDialogs())
        return false;
    bool ok = false;
    QString answer;
    auto* alert = new platform::AlertController(msg, QString());
    QPointer<QLineEdit> field = alert->addTextField([defaultValue](QLineEdit* f) { f->setText(defaultValue); });
    addDialogAction(alert, QStringLiteral("OK"), int(platform::AlertController::ActionStyle::Default),
                    [&ok, &answer, field] {
                        ok = true;
                        // The text is copied while the alert is still up, since the field may be
                        // gone once runDialog returns.
                        answer = field ? field->text() : QString();
                    });
    if (!runDialog(alert) || !ok)
        return false;
    // The result is written only after OK; on Cancel the caller's string stays untouched.
    if (result)
        *result = answer;
    return true;
}

void CWebPage::answerAuthentication(const QUrl& requestUrl, QAuthenticator* authenticator)
{
    QStringList lines;
    if (!authenticator->realm().isEmpty())
        lines << webPageText("webSignInRealm").arg(authenticator->realm());
    // Basic credentials over plain HTTP travel as readable text.
    if (requestUrl.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        lines << webPageText("webSignInNotSecure");
    const int port = requestUrl.port();
    const QString site = port < 0 ? requestUrl.host() : requestUrl.host() + QLatin1Char(':') + QString::number(port);
    askLogin(webPageText("webSignInTitle").arg(site), lines.join(QLatin1Char('\n')), authenticator);
}

void CWebPage::answerProxyAuthentication(const QUrl&, QAuthenticator* authenticator, const QString& proxyHost)
{
    const QString realm = authenticator->realm();
    askLogin(webPageText("webProxySignInTitle").arg(proxyHost),
             realm.isEmpty() ? QString() : webPageText("webSignInRealm").arg(realm), authenticator);
}

// Blocks until the user answers, because the engine reads the authenticator as soon as the
// signal's handler returns. It skips the repeat check, yet a login that was shown still adds to
// the dialog count.
void CWebPage::askLogin(const QString& title, const QString& message, QAuthenticator* authenticator)
{
    auto* alert = new platform::AlertController(title, message);
    QPointer<QLineEdit> user = alert->addTextField([](QLineEdit* f) {
        f->setPlaceholderText(webPageText("loginAccount"));
    });
    QPointer<QLineEdit> password = alert->addTextField([](QLineEdit* f) {
        f->setPlaceholderText(webPageText("loginPassword"));
        f->setEchoMode(QLineEdit::Password);
    });
    bool ok = false;
    QString userName;
    QString secret;
    addDialogAction(alert, webPageText("cancel"), int(platform::AlertController::ActionStyle::Cancel), {});
    addDialogAction(alert, webPageText("loginButton"), int(platform::AlertController::ActionStyle::Default),
                    [&ok, &userName, &secret, user, password] {
                        ok = true;
                        userName = user ? user->text() : QString();
                        secret = password ? password->text() : QString();
                    });
    // Cancel, a stopped dialog and one that could not be shown all end the same way, without
    // credentials.
    if (!runDialog(alert) || !ok) {
        // A null authenticator cancels the request: the page shows what
        // the site sends to a visitor it does not know.
        *authenticator = QAuthenticator();
        return;
    }
    authenticator->setUser(userName);
    authenticator->setPassword(secret);
}
