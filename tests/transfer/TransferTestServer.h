#pragma once
#include "platform/HttpServer.h"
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
    explicit TransferTestServer(Kind kind = Kind::Transfer);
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
    // Sends raw bytes on a fresh connection and reads until the server
    // closes it or `timeoutMs` passes; `closed` tells which.
    QByteArray raw(const QByteArray& request, int timeoutMs = 5000, bool* closed = nullptr) const;

private:
    QTemporaryDir m_dir;
    platform::HttpServer m_server;
};

// A multipart body with the fields in order (name, value); a field whose
// name starts with "@" is a file part of that name.
QByteArray multipartBody(const QByteArray& boundary, const QList<QPair<QByteArray, QByteArray>>& fields);
