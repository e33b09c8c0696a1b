#include "readers/screens/MyURLSchemeHandler.h"

#include "readers/engine/CHMDocument.h"
#include "readers/screens/CWebPage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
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

// Documents named by a host of their own, by number; gone ones are
// dropped as new ones come. Main thread.
QHash<quint64, std::weak_ptr<CHMDocument>>& namedDocuments()
{
    static QHash<quint64, std::weak_ptr<CHMDocument>> documents;
    return documents;
}

// The number in a host "chm-N"; 0 for any other host.
quint64 hostNumber(const QString& host)
{
    const QString prefix = QLatin1String(MyURLSchemeHandler::kHost) + QLatin1Char('-');
    if (!host.startsWith(prefix, Qt::CaseInsensitive))
        return 0;
    const QStringView digits = QStringView(host).mid(prefix.size());
    if (digits.isEmpty() || digits.size() > 18)
        return 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    return digits.toULongLong();
}

// kHost or "chm-N".
bool isOurHost(const QString& host)
{
    return host.compare(QLatin1String(MyURLSchemeHandler::kHost), Qt::CaseInsensitive) == 0 || hostNumber(host) != 0;
}

} // namespace

QString MyURLSchemeHandler::hostFor(const std::shared_ptr<CHMDocument>& document)
{
    if (!document)
        return QString::fromLatin1(kHost);
    auto& documents = namedDocuments();
    for (auto it = documents.cbegin(); it != documents.cend(); ++it) {
        if (it.value().lock() == document)
            return QStringLiteral("%1-%2").arg(QLatin1String(kHost)).arg(it.key());
    }
    documents.removeIf([](const auto& entry) { return entry.value().expired(); });
    static quint64 last = 0;
    documents.insert(++last, document);
    return QStringLiteral("%1-%2").arg(QLatin1String(kHost)).arg(last);
}

std::shared_ptr<CHMDocument> MyURLSchemeHandler::documentForHost(const QString& host)
{
    if (host.compare(QLatin1String(kHost), Qt::CaseInsensitive) == 0)
        return CHMDocument::sharedCurrentDocument();
    if (const quint64 number = hostNumber(host))
        return namedDocuments().value(number).lock();
    return nullptr;
}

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

QUrl MyURLSchemeHandler::composeURL(const QString& path, const QString& host)
{
    QString p = path;
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    const QString text = QStringLiteral("%1://%2/%3").arg(QLatin1String(kScheme), host, p);
    QUrl url(text, QUrl::StrictMode);
    if (url.isValid())
        return url;
    // Spaces, letters beyond ASCII or a stray "%": encoded once more; the
    // handler decodes a second time when the first decoding names nothing.
    static const QByteArray keep = "/?#&=;:@!$'()*+,-._~";
    return QUrl(QStringLiteral("%1://%2/").arg(QLatin1String(kScheme), host)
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
        return isOurHost(url.host());
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("data")
           || scheme == QLatin1String("blob") || (scheme == QLatin1String("about") && url.path() == QLatin1String("blank"));
}

MyURLSchemeHandler::Reply MyURLSchemeHandler::replyForUrl(const QUrl& url, const CHMDocument* document)
{
    Reply reply;
    if (!document || !document->isReadable() || url.scheme().compare(QLatin1String(kScheme), Qt::CaseInsensitive) != 0
        || !isOurHost(url.host()))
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
    const std::shared_ptr<CHMDocument> document = documentForHost(job->requestUrl().host());
    const Reply reply = replyForUrl(job->requestUrl(), document.get());
    if (!reply.ok) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* buffer = new QBuffer(job);
    buffer->setData(reply.data);
    buffer->open(QIODevice::ReadOnly);
    job->reply(reply.mimeType, buffer);
}
