#pragma once
#include <QByteArray>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <memory>

class CHMDocument;
class QWebEngineProfile;

// Serves "itss" URLs from CHM documents: itss://chm-N/PATH from the document
// that a reader named N (see hostFor), itss://chm/PATH from the current one;
// only objects inside that file, each with the MIME type of its extension.
// A page's requests keep going to its own file while another reader shows.
class MyURLSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    static constexpr const char* kScheme = "itss";
    static constexpr const char* kHost = "chm";

    // Registers the scheme with the web engine; call before the engine's
    // first profile is made (the app does it before the application).
    static void registerScheme();
    // The profile of the CHM pages: nothing kept on disk, the browser's
    // user agent, this handler for "itss", and no request leaving for a
    // local file.
    static QWebEngineProfile* chmProfile();

    // The host whose URLs the document serves, for as long as it lives.
    static QString hostFor(const std::shared_ptr<CHMDocument>& document);
    // The document a host names: the current one for kHost; none when
    // the host is not one of ours or its document has gone.
    static std::shared_ptr<CHMDocument> documentForHost(const QString& host);

    // itss:// + the host (kHost by default) + "/" + the path (encoded once
    // more when the text is not a valid URL as it stands).
    static QUrl composeURL(const QString& path, const QString& host = QString::fromLatin1(kHost));
    // The path inside the file that a URL names (decoded).
    static QString pathFromUrl(const QUrl& url);
    static QByteArray mimeTypeForPath(const QString& path);

    struct Reply {
        bool ok = false;
        QByteArray mimeType;
        QByteArray data;
    };
    // What a request for the URL gets from the document (none: fails).
    static Reply replyForUrl(const QUrl& url, const CHMDocument* document);
    // Whether the CHM pages may make a request to the URL at all.
    static bool isAllowedRequest(const QUrl& url);

    explicit MyURLSchemeHandler(QObject* parent = nullptr) : QWebEngineUrlSchemeHandler(parent) {}
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};
