/*
 * Talks to an FTP server by blocking on each step: a command goes out on the control socket, then
 * reply() gathers lines until the one that ends the reply. Bytes that came after that line stay in
 * m_in for the next call, so replies have to be taken in the order they arrive. fetch() and
 * store() each ask for a passive port and connect to it before sending their command, and read a
 * second reply once the data has passed.
 */
#include "tests/transfer/FtpTestClient.h"

#include "foundation/engine/CChangeType.h"

#include <QRegularExpression>

FtpTestClient::FtpTestClient(quint16 port, const QString& host, const QString& from)
{
    if (!from.isEmpty())
        m_control.bind(QHostAddress(from));
    m_control.connectToHost(host, port);
    if (m_control.waitForConnected(testsupport::kHangGuardMs))
        m_greeting = reply();
}

void FtpTestClient::sendRaw(const QByteArray& bytes)
{
    m_control.write(bytes);
    m_control.waitForBytesWritten(testsupport::kHangGuardMs);
}

QString FtpTestClient::command(const QString& line)
{
    sendRaw(CChangeType::utf8ToGbk(line) + "\r\n");
    return reply();
}

QString FtpTestClient::reply()
{
    // Three digits and a space end a reply: "150 ok" does, while "211-Features" or an indented
    // line is collected and the loop goes on.
    static const QRegularExpression finalLine(QStringLiteral("^\\d{3} "));
    QStringList lines;
    for (;;) {
        const qsizetype end = m_in.indexOf("\r\n");
        if (end >= 0) {
            const QString line = CChangeType::decodeGb18030(m_in.left(end));
            m_in.remove(0, end + 2);
            lines.append(line);
            if (finalLine.match(line).hasMatch())
                return lines.join(QLatin1Char('\n'));
            continue;
        }
        // On a timeout or a close the lines gathered so far are returned, and an unfinished line
        // stays in m_in.
        if (m_control.bytesAvailable() == 0 && !m_control.waitForReadyRead(testsupport::kHangGuardMs))
            return lines.join(QLatin1Char('\n'));
        m_in += m_control.readAll();
    }
}

bool FtpTestClient::waitClosed()
{
    if (m_control.state() == QAbstractSocket::UnconnectedState)
        return true;
    while (m_control.waitForReadyRead(testsupport::kHangGuardMs))
        m_in += m_control.readAll();
    return m_control.state() == QAbstractSocket::UnconnectedState
           || m_control.waitForDisconnected(testsupport::kHangGuardMs);
}

quint16 FtpTestClient::pasv()
{
    static const QRegularExpression numbers(QStringLiteral("\\((\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)\\)"));
    const QRegularExpressionMatch match = numbers.match(command(QStringLiteral("PASV")));
    if (!match.hasMatch())
        return 0;
    // The port comes as two bytes, high one first: (127,0,0,1,4,1) gives 4 * 256 + 1 = 1025.
    return quint16(match.captured(5).toUInt() * 256 + match.captured(6).toUInt());
}

std::unique_ptr<QTcpSocket> FtpTestClient::openData(quint16 port, const QString& fromAddress)
{
    auto data = std::make_unique<QTcpSocket>();
    if (!fromAddress.isEmpty())
        data->bind(QHostAddress(fromAddress));
    data->connectToHost(QStringLiteral("127.0.0.1"), port);
    data->waitForConnected(testsupport::kHangGuardMs);
    return data;
}

QByteArray FtpTestClient::readAll(QTcpSocket& data)
{
    QByteArray all;
    while (data.state() == QAbstractSocket::ConnectedState && data.waitForReadyRead(testsupport::kHangGuardMs))
        all += data.readAll();
    // Bytes that arrived together with the close are still in the socket's buffer when the loop
    // ends.
    all += data.readAll();
    return all;
}

QByteArray FtpTestClient::fetch(const QString& commandLine, QString* finalReply)
{
    const quint16 port = pasv();
    std::unique_ptr<QTcpSocket> data = openData(port);
    const QString first = command(commandLine);
    QByteArray bytes;
    QString last = first;
    // Another first reply is the final one: no data follows, and a second reply() would wait out
    // the guard.
    if (first.startsWith(QLatin1String("150"))) {
        bytes = readAll(*data);
        last = reply();
    }
    if (finalReply)
        *finalReply = last;
    return bytes;
}

QString FtpTestClient::store(const QString& name, const QByteArray& bytes)
{
    const quint16 port = pasv();
    std::unique_ptr<QTcpSocket> data = openData(port);
    const QString first = command(QStringLiteral("STOR ") + name);
    if (!first.startsWith(QLatin1String("150")))
        return first;
    data->write(bytes);
    while (data->bytesToWrite() > 0 && data->waitForBytesWritten(testsupport::kHangGuardMs)) {
    }
    // The close marks the end of the file, so it comes before the wait for the final reply.
    data->disconnectFromHost();
    if (data->state() != QAbstractSocket::UnconnectedState)
        data->waitForDisconnected(testsupport::kHangGuardMs);
    return reply();
}
