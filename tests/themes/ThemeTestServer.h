#pragma once
// A theme server on 127.0.0.1 for the theme page tests: it answers the list
// and upload requests from a handler on the main thread and records each
// request's path and query values.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <optional>

namespace testsupport {

class ThemeTestServer : public QObject {
public:
    struct Request {
        QString path;
        QUrlQuery query;
    };
    // The body for a request; nullopt keeps the connection open unanswered.
    using Handler = std::function<std::optional<QByteArray>(const Request& request)>;

    explicit ThemeTestServer(Handler handler) : m_Handler(std::move(handler))
    {
        connect(&m_Server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_Server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { answer(s); });
        });
        m_Server.listen(QHostAddress::LocalHost, 0);
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/theme/").arg(m_Server.serverPort()); }
    const QList<Request>& requests() const { return m_Requests; }

private:
    void answer(QTcpSocket* s)
    {
        QByteArray& buffer = m_Buffers[s];
        buffer += s->readAll();
        if (buffer.indexOf("\r\n\r\n") < 0)
            return;
        const QByteArray target = buffer.left(buffer.indexOf("\r\n")).split(' ').value(1);
        m_Buffers.remove(s);
        const QUrl url = QUrl::fromEncoded(target);
        const Request request{url.path(), QUrlQuery(url)};
        m_Requests << request;
        const std::optional<QByteArray> body = m_Handler(request);
        if (!body)
            return;
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
                 + QByteArray::number(body->size()) + "\r\nConnection: close\r\n\r\n" + *body);
        s->disconnectFromHost();
    }

    QTcpServer m_Server;
    Handler m_Handler;
    QList<Request> m_Requests;
    QHash<QTcpSocket*, QByteArray> m_Buffers;
};

} // namespace testsupport
