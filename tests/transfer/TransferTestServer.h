#pragma once
#include "platform/core/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A transfer (or publishing) HTTP server on 127.0.0.1 with a free port,
// serving a fresh folder "served" inside a temporary folder.
class TransferTestServer {
public:
    enum class Kind { Transfer, Publishing };
    explicit TransferTestServer(Kind kind = Kind::Transfer, platform::GatedListener::Holding refusalHolding = {});
    ~TransferTestServer();

    bool isRunning() const { return m_server.isRunning(); }
    quint16 port() const { return m_server.listeningPort(); }
    QString base() const;          // "http://127.0.0.1:PORT"
    QString url(const QString& path) const { return base() + path; }
    QString folder() const;        // the served folder
    QString outside() const;       // the temporary folder holding it
    QString file(const QString& name) const { return folder() + QLatin1Char('/') + name; }

    // curl with the arguments; -s and a 30 s limit added.
    testsupport::ProcessResult curl(const QStringList& args) const;
    // Sends raw bytes on a fresh connection and reads `replies` whole
    // replies by their framing (the head, then a body of Content-Length
    // bytes or of chunks), or what comes until the server closes the
    // connection. With `closed`, it also tells whether the server closes the
    // connection after them: one that was kept answers a further request.
    // The deadline only guards against a hang.
    QByteArray raw(const QByteArray& request, bool* closed = nullptr, int replies = 1) const;
    // Sends raw bytes and goes away before any reply, once the server has
    // taken the connection; returns when the server has seen it go.
    bool rawAndLeave(const QByteArray& request) const;
    // The connections held at accept whose time is over are told now.
    void tellDueRefusals() { m_server.tellDueRefusals(); }
    // Connections the server has now.
    int connections() const { return m_server.numberOfHTTPConnections(); }

private:
    QTemporaryDir m_dir;
    platform::HttpServer m_server;
};

// A multipart body with the fields in order (name, value); a field whose
// name starts with "@" is a file part of that name.
QByteArray multipartBody(const QByteArray& boundary, const QList<QPair<QByteArray, QByteArray>>& fields);
