#include "app/CAppInstance.h"

#include "platform/core/PlatformPaths.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The magic line, the payload's length in bytes on a line, then the payload:
// each path ended by a NUL (a path may hold a line break, never a NUL).
const QByteArray kMagic = QByteArrayLiteral("TARNVEL-OPEN 2\n");
const qsizetype kMaxLengthDigits = 8;
const qint64 kMaxMessage = 1 << 20;
// Between two tries while the app holding the lock does not listen yet.
const int kRetryMs = 50;

std::atomic<int> g_locksHeld{0};

QString privateTmp()
{
    const QString dir = platform::PlatformPaths::tmp();
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

// Whether the start that sent a message has gone (it stopped waiting).
bool senderGone(QLocalSocket* client)
{
    if (client->state() != QLocalSocket::ConnectedState)
        return true;
    const qintptr fd = client->socketDescriptor();
    if (fd < 0)
        return true;
    pollfd p{int(fd), POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}
} // namespace

CAppInstance::CAppInstance(QObject* parent) : QObject(parent) {}

CAppInstance::~CAppInstance()
{
    close();
    if (m_LockFd >= 0) {
        ::close(m_LockFd);
        --g_locksHeld;
    }
}

QString CAppInstance::socketPath(QString* error)
{
    QString path = privateTmp() + QStringLiteral("/instance.sock");
    // A socket path must stay short; a long home gets a private folder of its
    // own under the system's temporary folder instead. Anyone may make a
    // folder there first, so one that is not this user's alone is refused.
    if (QFile::encodeName(path).size() >= 100) {
        const QByteArray hash = QCryptographicHash::hash(platform::PlatformPaths::home().toUtf8(),
                                                         QCryptographicHash::Sha1).toHex().left(16);
        const QString alt = QDir::tempPath() + QStringLiteral("/tarnvel-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
        if (!privateFolder(alt, error))
            return QString();
        path = alt + QStringLiteral("/instance.sock");
    }
    return path;
}

bool CAppInstance::privateFolder(const QString& path, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("the folder %1 %2").arg(path, why);
        return false;
    };
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return fail(QStringLiteral("cannot be made: %1").arg(QString::fromLocal8Bit(::strerror(errno))));
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return fail(QStringLiteral("cannot be read: %1").arg(QString::fromLocal8Bit(::strerror(errno))));
    if (S_ISLNK(st.st_mode))
        return fail(QStringLiteral("is a link; remove it"));
    if (!S_ISDIR(st.st_mode))
        return fail(QStringLiteral("is not a folder; remove it"));
    if (st.st_uid != ::geteuid())
        return fail(QStringLiteral("belongs to another user; have it removed"));
    if ((st.st_mode & 077) != 0)
        return fail(QStringLiteral("is open to other users; remove it"));
    return true;
}

QString CAppInstance::lockPath()
{
    return privateTmp() + QStringLiteral("/instance.lock");
}

CAppInstance::Lock CAppInstance::lockHome()
{
    if (m_LockFd >= 0)
        return Lock::Taken;
    const int fd = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return Lock::Failed;
    // A lock of the open file: it goes with the process, however it ends.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Lock::Held : Lock::Failed;
    }
    m_LockFd = fd;
    ++g_locksHeld;
    return Lock::Taken;
}

bool CAppInstance::holdsHomeLock()
{
    return g_locksHeld.load() > 0;
}

CAppInstance::Handover CAppInstance::sendToRunning(const QStringList& files, int timeoutMs)
{
    QDeadlineTimer deadline(qMax(timeoutMs, 0));
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return Handover::NoApp;
    QByteArray payload;
    for (const QString& f : files)
        payload += QFile::encodeName(f) + '\0';
    socket.write(kMagic + QByteArray::number(payload.size()) + '\n' + payload);
    // From here the files may have gone out: no other start tries them again.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return Handover::NoAnswer;
    // The running app answers once it has taken the files.
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return Handover::NoAnswer;
        answer += socket.readAll();
    }
    return answer.startsWith("OK\n") ? Handover::Handed : Handover::NoAnswer;
}

CAppInstance::Start CAppInstance::begin(const QStringList& files, int waitMs)
{
    m_Error.clear();
    switch (lockHome()) {
    case Lock::Taken:
        return Start::Run;
    case Lock::Failed:
        if (socketPath(&m_Error).isEmpty())
            return Start::Run;
        // Whether an app runs cannot be told: one that answers gets the
        // files, else this start runs without the lock.
        return sendToRunning(files, qMin(waitMs, 1500)) == Handover::Handed ? Start::Handed : Start::Run;
    case Lock::Held:
        if (socketPath(&m_Error).isEmpty())
            return Start::NoSocket;
        break;
    }
    // Another app holds the home: it may still be starting, or busy.
    QDeadlineTimer deadline(qMax(waitMs, 0));
    for (;;) {
        switch (sendToRunning(files, int(deadline.remainingTime()))) {
        case Handover::Handed: return Start::Handed;
        case Handover::NoAnswer: return Start::NoAnswer;
        case Handover::NoApp: break;
        }
        // Nobody listens: the app is not listening yet, or has just ended
        // and left the lock free.
        if (lockHome() == Lock::Taken)
            return Start::Run;
        if (deadline.hasExpired())
            return Start::NoAnswer;
        QThread::msleep(qMin<qint64>(kRetryMs, deadline.remainingTime()));
    }
}

bool CAppInstance::listen(std::function<void(const QStringList&)> open)
{
    // Only the holder of the home's lock knows that no other app listens on
    // the socket (a listen puts its socket in place of one that is there).
    if (m_LockFd < 0)
        return false;
    m_Error.clear();
    const QString path = socketPath(&m_Error);
    if (path.isEmpty())
        return false;
    m_Open = std::move(open);
    m_Server = new QLocalServer(this);
    m_Server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_Server->listen(path)) {
        // A socket left behind by an app that is gone.
        QLocalServer::removeServer(path);
        if (!m_Server->listen(path))
            return false;
    }
    connect(m_Server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_Server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                if (client->property("taken").toBool()) {
                    client->abort();
                    return;
                }
                const QByteArray data = client->peek(client->bytesAvailable());
                const qsizetype head = qMin(data.size(), kMagic.size());
                if (data.left(head) != kMagic.left(head)) {
                    client->abort();
                    return;
                }
                if (data.size() < kMagic.size())
                    return;
                const qsizetype eol = data.indexOf('\n', kMagic.size());
                if (eol < 0) {
                    if (data.size() > kMagic.size() + kMaxLengthDigits)
                        client->abort();
                    return;
                }
                bool number = false;
                const qint64 length = data.mid(kMagic.size(), eol - kMagic.size()).toLongLong(&number);
                if (!number || length < 0 || length > kMaxMessage || eol - kMagic.size() > kMaxLengthDigits) {
                    client->abort();
                    return;
                }
                if (data.size() < eol + 1 + length)
                    return;
                const QByteArray payload = data.mid(eol + 1, length);
                client->read(eol + 1 + length);
                client->setProperty("taken", true);
                if (senderGone(client)) {
                    client->abort();
                    return;
                }
                client->write("OK\n");
                client->flush();
                QStringList files;
                for (const QByteArray& name : payload.split('\0'))
                    if (!name.isEmpty())
                        files << QFile::decodeName(name);
                if (m_Open)
                    m_Open(files);
            });
        }
    });
    return true;
}

void CAppInstance::close()
{
    if (m_Server) {
        m_Server->close();
        delete m_Server;
        m_Server = nullptr;
    }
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
