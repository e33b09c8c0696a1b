/*
 * Runs GET requests on one lasting thread through a shared QNetworkAccessManager. dataTask() posts
 * the request there and returns; when the reply finishes, its status, headers and body are
 * gathered into a Result for the completion, which therefore runs on the session's thread and not
 * the caller's.
 */
#include "platform/core/UrlSession.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

namespace platform {

namespace {

struct Session {
    QThread* thread = nullptr;
    QNetworkAccessManager* manager = nullptr;
};

// Made on first use; lives to the end of the process.
Session& session()
{
    static Session* s = [] {
        auto* value = new Session;
        value->thread = new QThread;
        value->thread->setObjectName(QStringLiteral("UrlSession"));
        value->manager = new QNetworkAccessManager;
        // Requests must be made on the manager's own thread, which is why dataTask() posts to the
        // manager instead of calling get() directly.
        value->manager->moveToThread(value->thread);
        value->thread->start();
        return value;
    }();
    return *s;
}

} // namespace

void UrlSession::dataTask(const QUrl& url, int timeoutMs, Completion completion)
{
    Session& s = session();
    QNetworkAccessManager* manager = s.manager;
    QMetaObject::invokeMethod(manager, [manager, url, timeoutMs, completion = std::move(completion)] {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setTransferTimeout(timeoutMs);
        QNetworkReply* reply = manager->get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, completion] {
            Result result;
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // 0 means that no HTTP response came. A 404 sets an error on the reply too, but its
            // status above 0 sends its page down the data branch.
            result.statusCode = status.isValid() ? status.toInt() : 0;
            result.url = reply->url();
            for (const auto& pair : reply->rawHeaderPairs())
                result.headers.append(pair);
            // An empty body may read as a null array; below it becomes an empty one that is not
            // null.
            const QByteArray body = reply->readAll();
            // An HTTP error status still delivers its page; only a failed
            // exchange gives no data.
            if (reply->error() == QNetworkReply::NoError || result.statusCode > 0)
                result.data = body.isNull() ? QByteArray("") : body;
            else
                result.error = reply->errorString();
            // Deleted later because this code runs inside the reply's own signal.
            reply->deleteLater();
            completion(result);
        });
    }, Qt::QueuedConnection);
}

} // namespace platform
