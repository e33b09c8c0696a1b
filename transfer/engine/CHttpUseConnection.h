#pragma once
#include "platform/core/AsyncSocket.h"
#include "platform/core/HttpMessage.h"
#include "platform/core/HttpResponse.h"
#include "platform/core/HttpServer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// One connection of the Wi-Fi transfer's HTTP server: reads HTTP/1.0 and
// 1.1 requests, answers GET and HEAD with files (byte ranges included),
// reads request bodies in pieces, takes the small form posts that delete an
// entry or make a folder, and hands other body pieces to the subclass.
// Every path taken from a request stays inside the served folder.
class CHttpUseConnection : public platform::HttpConnection, public platform::AsyncSocketDelegate {
    Q_OBJECT
public:
    // Limits and time-outs (milliseconds); tests shorten the time-outs.
    struct Limits {
        int headerLineMax = 8190;
        int headerLinesMax = 100;
        int headerTimeoutMs = 30000;
        int writeTimeoutMs = 30000;
        // A body read or a body write that makes no progress for this long ends the connection.
        int bodyIdleTimeoutMs = 60000;
        // The most of a body handed over at once: a fast client's body
        // goes to the file in writes of about this size.
        qint64 bodyPieceMax = 1024 * 1024;
        qint64 responsePieceMax = 131072;
        int formPostMax = 8192;
    };
    static Limits& limits();

    struct Range {
        qint64 offset = 0;
        qint64 length = 0;
    };

    CHttpUseConnection(qintptr descriptor, const platform::HttpServerConfig& configuration, const QString& andFilePath);
    ~CHttpUseConnection() override;

    void start() override;
    void stop() override;
    void giveWay() override;
    // Ends the connection: the response is told, then died() is emitted.
    void die();
    bool shouldDie() const;

    // Policy, overridden by the subclasses.
    virtual bool supportsMethod(const QByteArray& method, const QString& atPath) const;
    virtual bool expectsRequestBodyFromMethod(const QByteArray& method, const QString& atPath) const;
    virtual bool isPasswordProtected(const QString& path) const { return false; }
    virtual QStringList directoryIndexFileNames() const;
    // The file under the document root that a path names; null outside it.
    QString filePathForURI(const QString& path) const;
    virtual std::unique_ptr<platform::HttpResponse> httpResponseForMethod(const QByteArray& method, const QString& path);
    // Content-Type of a response that is not css or js, by the served path.
    virtual void setHttpContentType(platform::HttpMessage& response, const QString& path) const;
    virtual void startPostClearData() {}
    virtual void prepareForBodyWithSize(qint64 size) {}
    // A piece of the body, which lies in the socket's buffer: valid only
    // during the call (QByteArray::fromRawData), so bytes kept beyond it
    // must be copied (QByteArray(data, size), not a QByteArray copy).
    virtual void processDataChunk(const QByteArray& postDataChunk) {}
    // The whole body has arrived (before the reply); false makes the reply
    // an error with failedBodyStatus() and failedBodyText() (a sentence
    // for the person, sent as plain text; none when empty).
    virtual bool finishBody() { return true; }
    virtual int failedBodyStatus() const { return 500; }
    virtual QString failedBodyText() const { return {}; }
    // The connection ends before its body was complete.
    virtual void abortBody() {}

    // Form posts.
    void findRequestBoundry();
    QByteArray getStartWithStr(const QByteArray& fieldName) const;
    QString getThePostFileName(const QByteArray& body, const QByteArray& startWithStr) const;
    bool checkIsPostForDeleteFile(const QByteArray& body) const;
    bool checkIsPostForCreateDir(const QByteArray& body) const;
    bool isPostForDoSumeThing(const QByteArray& body);
    void doDeleteFile(const QByteArray& body);
    // Makes the folder the post names; the text of a refusal, else empty.
    QString doCreateDir(const QByteArray& body);

    // Paths.
    // Percent escapes removed, leading "//" collapsed; null when the path is
    // not valid UTF-8 once decoded or holds a zero byte.
    static QString changeSubPathForUtf8(const QString& path);
    QString getSaveFileRealPath(const QString& path) const;
    // The folder-relative path of the current request (decoded, no query).
    QString requestSubPath() const;
    QString getFullPath() const;
    // The existing entry a folder-relative path names, links resolved; null
    // when it does not exist or lies outside the served folder.
    QString resolveInServedFolder(const QString& subPath) const;
    // Where an entry named by a folder-relative path is created or deleted:
    // the folders above it resolved and inside the served folder, the last
    // component as it is; null outside, or for the served folder itself.
    QString targetInServedFolder(const QString& subPath) const;
    // The served folder, links resolved.
    QString servedRoot() const { return m_RootPath; }
    // The request target as sent ("/a%20b?x=1"); null before a request.
    QString requestURI() const;
    // The path part of the request target, still encoded.
    QString requestPath() const;

    static bool parseRangeRequest(const QByteArray& rangeHeader, qint64 contentLength, QList<Range>& ranges);
    static QByteArray dateHeaderValue();

    QString requestBoundry() const { return m_requestBoundry; }
    void setRequestBoundry(const QString& value) { m_requestBoundry = value; }
    qint64 requestContentLength() const { return m_requestContentLength; }
    qint64 requestContentLengthReceived() const { return m_requestContentLengthReceived; }
    QString m_FilePath() const { return m_FilePathValue; }
    void setM_FilePath(const QString& path);
    const platform::HttpMessage& request() const { return m_request; }
    const platform::HttpServerConfig& config() const { return m_config; }

protected:
    // AsyncSocketDelegate
    void socketDidReadData(platform::AsyncSocket* socket, const QByteArray& data, long tag) override;
    void socketDidWriteData(platform::AsyncSocket* socket, long tag) override;
    void socketDidDisconnect(platform::AsyncSocket* socket, const QString& error) override;

    // True for a POST sent by a page of another origin (Origin and Host differ,
    // or a Host that is no address of this machine).
    bool isRequestFromOtherOrigin() const;
    // Free bytes of the served folder's file system; -1 when unknown.
    qint64 freeSpace() const;

private:
    void startReadingRequest();
    void onHeaderLine(const QByteArray& line);
    void onBodyPiece(const QByteArray& piece);
    void readNextBodyPiece();
    void replyToHTTPRequest();
    void sendResponseHeadersAndBody();
    void continueSendingBody();
    void sendNextMemoryPiece();
    void finishResponse();
    void handleErrorResponse(int status, bool close, const QString& text = {});
    QByteArray preprocessResponse(platform::HttpMessage& response) const;
    QByteArray preprocessErrorResponse(platform::HttpMessage& response) const;
    void addConnectionHeader(platform::HttpMessage& response, bool closing) const;
    void resetRequest();

    platform::HttpServerConfig m_config;
    platform::AsyncSocket* m_asyncSocket = nullptr;
    bool m_started = false;
    bool m_dead = false;
    platform::HttpMessage m_request;
    quint32 m_numHeaderLines = 0;
    bool m_sentResponseHeaders = false;
    std::unique_ptr<platform::HttpResponse> m_httpResponse;
    QList<Range> m_ranges;
    QList<QByteArray> m_rangesHeaders;
    QByteArray m_rangesBoundry;
    int m_rangeIndex = 0;
    bool m_sendingChunked = false;
    bool m_finalQueued = false;
    bool m_bodyInProgress = false;
    QString m_requestBoundry;
    qint64 m_requestContentLength = 0;
    qint64 m_requestContentLengthReceived = 0;
    QString m_FilePathValue;
    QString m_RootPath;
};
