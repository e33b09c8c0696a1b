#include "app/CAppInstance.h"

#include "platform/core/PlatformPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {
const QByteArray kMagic = QByteArrayLiteral("TARNVEL-OPEN 1\n");
const int kMaxMessage = 1 << 20;
} // namespace

CAppInstance::CAppInstance(QObject* parent) : QObject(parent) {}

CAppInstance::~CAppInstance()
{
    if (m_Server)
        m_Server->close();
}

QString CAppInstance::socketPath()
{
    const QString dir = platform::PlatformPaths::tmp();
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QString path = dir + QStringLiteral("/instance.sock");
    // A socket path must stay short; a long home gets a private folder of its
    // own under the system's temporary folder instead.
    if (path.toLocal8Bit().size() >= 100) {
        const QByteArray hash = QCryptographicHash::hash(platform::PlatformPaths::home().toUtf8(),
                                                         QCryptographicHash::Sha1).toHex().left(16);
        const QString alt = QDir::tempPath() + QStringLiteral("/tarnvel-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
        QDir().mkpath(alt);
        QFile::setPermissions(alt, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        path = alt + QStringLiteral("/instance.sock");
    }
    return path;
}

bool CAppInstance::sendToRunning(const QStringList& files, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray message = kMagic;
    for (const QString& f : files)
        message += f.toUtf8() + '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running app answers once it has taken the files.
    if (!socket.waitForReadyRead(timeoutMs))
        return false;
    return socket.readAll().startsWith("OK");
}

bool CAppInstance::listen(std::function<void(const QStringList&)> open)
{
    m_Open = std::move(open);
    const QString path = socketPath();
    m_Server = new QLocalServer(this);
    m_Server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_Server->listen(path)) {
        // A socket left behind by an app that is gone: take its place.
        QLocalServer::removeServer(path);
        if (!m_Server->listen(path))
            return false;
    }
    connect(m_Server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_Server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                if (client->bytesAvailable() > kMaxMessage) {
                    client->abort();
                    return;
                }
                const QByteArray data = client->peek(client->bytesAvailable());
                if (!data.startsWith(kMagic) || !data.endsWith('\n')) {
                    if (data.size() >= kMagic.size() && !data.startsWith(kMagic))
                        client->abort();
                    return;
                }
                client->readAll();
                client->write("OK\n");
                client->flush();
                QStringList files;
                for (const QByteArray& line : data.mid(kMagic.size()).split('\n'))
                    if (!line.isEmpty())
                        files << QString::fromUtf8(line);
                if (m_Open)
                    m_Open(files);
            });
        }
    });
    return true;
}

QStringList CAppInstance::filesFromArguments(const QStringList& arguments)
{
    QStringList files;
    static const QStringList withValue = {QStringLiteral("--home"), QStringLiteral("--device")};
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (withValue.contains(a)) {
            ++i;
            continue;
        }
        if (a.startsWith(QLatin1Char('-')))
            continue;
        files << QFileInfo(a).absoluteFilePath();
    }
    return files;
}
