/*
 * Turns each connection's bytes into one canned answer: they gather in m_Buffers until the request
 * head is complete, then its path picks the page. A normal answer closes its connection at once,
 * while a slow one parks its socket in m_Held. Everything hangs on socket signals, so a test has
 * to keep the event loop running.
 */
#pragma once
// A small HTTP server on 127.0.0.1 for the browser tests, answering on the
// main thread from a table of pages. A page marked slow gets its headers
// and then nothing until release() or the server ends.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace testsupport {

class WebTestServer : public QObject {
public:
    struct Page {
        QByteArray body;
        QByteArray contentType = "text/html; charset=utf-8";
        // Whole header lines, each ending in \r\n, because Content-Length is appended straight
        // after them.
        QByteArray extraHeaders;
        bool slow = false;
    };

    WebTestServer()
    {
        connect(&m_Server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_Server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { answer(s); });
        });
        // Port 0 lets the system pick a free port, which url() reads back.
        m_Server.listen(QHostAddress::LocalHost, 0);
    }

    void addPage(const QByteArray& path, const Page& page) { m_Pages.insert(path, page); }
    void addHtml(const QByteArray& path, const QByteArray& html)
    {
        Page page;
        page.body = html;
        m_Pages.insert(path, page);
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_Server.serverPort()).arg(path);
    }
    // How many requests a path got.
    int hits(const QByteArray& path) const { return m_Hits.value(path); }
    // Ends the held answers of slow pages.
    void release()
    {
        for (const QPointer<QTcpSocket>& s : std::as_const(m_Held))
            if (s) {
                // A slow answer carried no Content-Length, so the close that follows is what marks
                // the end of its body.
                s->write("</body></html>");
                s->disconnectFromHost();
            }
        m_Held.clear();
    }

private:
    void answer(QTcpSocket* s)
    {
        QByteArray& buffer = m_Buffers[s];
        buffer += s->readAll();
        // A head may arrive in pieces; until its blank line is there, the bytes wait for the next
        // readyRead.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // "GET /a?x=1 HTTP/1.1" gives "/a?x=1" as its second part and "/a" as the path.
        const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
        // This ends the life of `buffer`, a reference into the hash, so the request line is copied
        // out before.
        m_Buffers.remove(s);
        const QByteArray path = line.value(1).split('?').value(0);
        // Counted before the lookup, so hits() covers paths answered with 404 too.
        ++m_Hits[path];
        const auto it = m_Pages.constFind(path);
        if (it == m_Pages.constEnd()) {
            s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            s->disconnectFromHost();
            return;
        }
        if (it->slow) {
            s->write("HTTP/1.1 200 OK\r\nContent-Type: " + it->contentType + "\r\nConnection: close\r\n\r\n"
                     + it->body);
            m_Held.append(s);
            return;
        }
        s->write("HTTP/1.1 200 OK\r\nContent-Type: " + it->contentType + "\r\n" + it->extraHeaders
                 + "Content-Length: " + QByteArray::number(it->body.size()) + "\r\nConnection: close\r\n\r\n"
                 + it->body);
        s->disconnectFromHost();
    }

    QTcpServer m_Server;
    QHash<QByteArray, Page> m_Pages;
    QHash<QByteArray, int> m_Hits;
    QHash<QTcpSocket*, QByteArray> m_Buffers;
    QList<QPointer<QTcpSocket>> m_Held;
};

} // namespace testsupport
