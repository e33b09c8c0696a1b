#pragma once
#include <QByteArray>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class CHMDocument;
class QWebEngineProfile;

// Serves "itss" URLs (itss://chm/PATH) from the current CHM document: only
// objects inside that file, each with the MIME type of its extension.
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

    // itss://chm/ + the path (encoded once more when the text is not a
    // valid URL as it stands).
    static QUrl composeURL(const QString& path);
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
