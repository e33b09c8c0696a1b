#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>

namespace platform {

// A response body the HTTP connection sends: its length, a read position,
// and pieces read from it. Optional parts have defaults.
class HttpResponse {
public:
    virtual ~HttpResponse() = default;

    virtual qint64 contentLength() const = 0;
    virtual qint64 offset() const = 0;
    virtual void setOffset(qint64 offset) = 0;
    // Up to `length` bytes from the offset, which moves past them.
    virtual QByteArray readDataOfLength(qint64 length) = 0;
    virtual bool isDone() const = 0;

    // Sent without a length (chunked coding).
    virtual bool isChunked() const { return false; }
    virtual int status() const { return 200; }
    virtual QList<QPair<QByteArray, QByteArray>> httpHeaders() const { return {}; }
    virtual bool delayResponseHeaders() const { return false; }
    virtual void connectionDidClose() {}
    // An open file whose bytes are the body, for the kernel to send
    // directly; -1 when the body is not a plain file.
    virtual int fileDescriptor() const { return -1; }
};

} // namespace platform
