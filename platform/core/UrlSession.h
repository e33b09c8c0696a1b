#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>

namespace platform {

// The app's shared URL session: HTTP GETs run on a thread of their own and
// complete there (not on the caller's thread). Caches are not used.
class UrlSession {
public:
    struct Result {
        QByteArray data;   // null when the request failed
        int statusCode = 0;
        QUrl url;          // after redirects
        QList<QPair<QByteArray, QByteArray>> headers;
        QString error;     // empty on success (an HTTP error status is a success)
    };
    using Completion = std::function<void(const Result& result)>;

    // Starts a GET; `completion` runs on the session's thread.
    static void dataTask(const QUrl& url, int timeoutMs, Completion completion);
};

} // namespace platform
