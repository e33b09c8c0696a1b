#include "readers/screens/MyURLSchemeHandler.h"

#include "readers/engine/CHMDocument.h"
#include "readers/screens/CWebPage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QMimeDatabase>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace {

// Stops every request of the CHM pages that leaves for a place the pages
// may not read (local files above all).
class CHMRequestGuard : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (!MyURLSchemeHandler::isAllowedRequest(info.requestUrl()))
            info.block(true);
    }
};

} // namespace

void MyURLSchemeHandler::registerScheme()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // A host so that relative links resolve; not local, so that the pages
    // get no access to local files; scripts of a page may request objects
    // of the file.
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QWebEngineProfile* MyURLSchemeHandler::chmProfile()
{
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        registerScheme();
        // The browser's profile starts the engine with its settings.
        QWebEngineProfile* browser = CWebPage::browserProfile();
        profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setHttpUserAgent(browser->httpUserAgent());
        CWebPage::applyPageSettings(profile->settings());
        profile->settings()->setFontSize(QWebEngineSettings::MinimumFontSize, 0);
        profile->installUrlSchemeHandler(kScheme, new MyURLSchemeHandler(profile));
        profile->setUrlRequestInterceptor(new CHMRequestGuard(profile));
        QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                         [](QWebEngineDownloadRequest* download) { download->cancel(); });
    }
    return profile;
}

QUrl MyURLSchemeHandler::composeURL(const QString& path)
{
    QString p = path;
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    const QString text = QStringLiteral("%1://%2/%3").arg(QLatin1String(kScheme), QLatin1String(kHost), p);
    QUrl url(text, QUrl::StrictMode);
    if (url.isValid())
        return url;
    // Spaces, letters beyond ASCII or a stray "%": encoded once more; the
    // handler decodes a second time when the first decoding names nothing.
    static const QByteArray keep = "/?#&=;:@!$'()*+,-._~";
    return QUrl(QStringLiteral("%1://%2/").arg(QLatin1String(kScheme), QLatin1String(kHost))
                    + QString::fromLatin1(QUrl::toPercentEncoding(p, keep)),
                QUrl::StrictMode);
}

QString MyURLSchemeHandler::pathFromUrl(const QUrl& url)
{
    QString path = url.path(QUrl::FullyDecoded);
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return path;
}

QByteArray MyURLSchemeHandler::mimeTypeForPath(const QString& path)
{
    static const QMimeDatabase db;
    const QString suffix = path.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), -1).toLower();
    // The help files' own kinds first: the shared database knows some of
    // them under other names or not at all.
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
        return "text/html";
    if (suffix == QLatin1String("css"))
        return "text/css";
    if (suffix == QLatin1String("js"))
        return "text/javascript";
    const QMimeType type = db.mimeTypeForFile(path.section(QLatin1Char('/'), -1), QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return "application/octet-stream";
    return type.name().toLatin1();
}

bool MyURLSchemeHandler::isAllowedRequest(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String(kScheme))
        return url.host().compare(QLatin1String(kHost), Qt::CaseInsensitive) == 0;
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("data")
           || scheme == QLatin1String("blob") || (scheme == QLatin1String("about") && url.path() == QLatin1String("blank"));
}

MyURLSchemeHandler::Reply MyURLSchemeHandler::replyForUrl(const QUrl& url, const CHMDocument* document)
{
    Reply reply;
    if (!document || !document->isReadable() || url.scheme().compare(QLatin1String(kScheme), Qt::CaseInsensitive) != 0
        || url.host().compare(QLatin1String(kHost), Qt::CaseInsensitive) != 0)
        return reply;
    QString path = pathFromUrl(url);
    if (!document->exist(path))
        path = QUrl::fromPercentEncoding(path.toUtf8());
    reply.data = document->content(path);
    if (reply.data.isEmpty())
        return reply;
    reply.ok = true;
    reply.mimeType = mimeTypeForPath(path);
    // A text encoding the user chose for the file applies to its pages too.
    const QString encoding = document->currentEncodingName();
    if (!encoding.isEmpty() && (reply.mimeType == "text/html" || reply.mimeType == "text/css"))
        reply.mimeType += "; charset=" + encoding.toLatin1();
    return reply;
}

void MyURLSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const Reply reply = replyForUrl(job->requestUrl(), CHMDocument::CurrentDocument());
    if (!reply.ok) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* buffer = new QBuffer(job);
    buffer->setData(reply.data);
    buffer->open(QIODevice::ReadOnly);
    job->reply(reply.mimeType, buffer);
}
