#pragma once
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QString>
#include <QTcpSocket>
#include <memory>

// A blocking FTP client over raw sockets, for checking the server's
// replies line by line. Texts travel in GB 18030.
class FtpTestClient {
public:
    // `from`: the local address to connect from (127.0.0.2 is another client).
    explicit FtpTestClient(quint16 port, const QString& host = QStringLiteral("127.0.0.1"), const QString& from = {});
    QTcpSocket& socket() { return m_control; }
    bool isConnected() const { return m_control.state() == QAbstractSocket::ConnectedState; }
    QString greeting() const { return m_greeting; }

    // Sends a line (CR LF added) and returns the whole reply, its lines
    // joined by "\n"; empty when the server closed the connection.
    QString command(const QString& line);
    void sendRaw(const QByteArray& bytes);
    QString reply();
    // Waits until the server has closed the control connection.
    bool waitClosed();

    // PASV; the data port, 0 on failure.
    quint16 pasv();
    // A data connection to the last passive port.
    std::unique_ptr<QTcpSocket> openData(quint16 port, const QString& fromAddress = {});
    // Reads a data connection to its end.
    static QByteArray readAll(QTcpSocket& data);

    // PASV, the command, its data, and the final reply (in `finalReply`).
    QByteArray fetch(const QString& commandLine, QString* finalReply = nullptr);
    // PASV, STOR, the bytes, an orderly close; the final reply.
    QString store(const QString& name, const QByteArray& bytes);

private:
    QTcpSocket m_control;
    QByteArray m_in;
    QString m_greeting;
};
