#include "transfer/engine/CFtpUseServer.h"

#include "foundation/engine/CChangeType.h"
#include "foundation/engine/CLockKeyHash.h"
#include "platform/core/ConnectionGate.h"
#include "platform/core/GatedListener.h"
#include "platform/core/NamedThread.h"
#include "platform/core/PlatformPaths.h"
#include "platform/core/PosixIo.h"
#include "platform/core/PropertyList.h"
#include "platform/core/TcpListener.h"
#include "transfer/engine/CFtpUseConnection.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHostAddress>
#include <QLocale>
#include <QPromise>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <cstring>
#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Compares two secrets in a time that does not depend on where they differ.
bool ftpSameSecret(const QString& given, const QString& expected)
{
    const QByteArray a = QCryptographicHash::hash(given.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(expected.toUtf8(), QCryptographicHash::Sha256);
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

// ---- listing ----------------------------------------------------------------------

struct CFtpListing::State {
    QString folder;
    QString served;
    DIR* dir = nullptr;
    int total = 0;
    bool headerDone = false;
    QHash<uint, QString> owners;
    QHash<uint, QString> groups;
    QLocale english{QLocale::English};

    ~State()
    {
        if (dir)
            ::closedir(dir);
    }

    // Entries inside a folder, hidden ones included.
    static int entriesInside(const QByteArray& path)
    {
        DIR* inner = ::opendir(path.constData());
        if (!inner)
            return 0;
        int count = 0;
        while (const dirent* entry = ::readdir(inner)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                ++count;
        }
        ::closedir(inner);
        return count;
    }

    // Account and group names, looked up once per id.
    template <typename Entry, typename Lookup, typename NameOf>
    static QString cachedName(QHash<uint, QString>& cache, uint id, Lookup lookup, NameOf nameOf)
    {
        auto it = cache.constFind(id);
        if (it != cache.constEnd())
            return *it;
        char buffer[4096];
        Entry entry{};
        Entry* found = nullptr;
        QString name;
        if (lookup(id, &entry, buffer, sizeof(buffer), &found) == 0 && found)
            name = QString::fromLocal8Bit(nameOf(found));
        cache.insert(id, name);
        return name;
    }
    QString owner(uid_t uid)
    {
        return cachedName<passwd>(owners, uid, ::getpwuid_r, [](const passwd* p) { return p->pw_name; });
    }
    QString group(gid_t gid)
    {
        return cachedName<::group>(groups, gid, ::getgrgid_r, [](const ::group* g) { return g->gr_name; });
    }

    // Whether a link leads to an entry inside the served folder.
    bool leadsInside(const QByteArray& path) const
    {
        char* resolved = ::realpath(path.constData(), nullptr);
        if (!resolved)
            return false;
        const QString target = QFile::decodeName(resolved);
        std::free(resolved);
        return target == served || target.startsWith(served == QLatin1String("/") ? served : served + QLatin1Char('/'));
    }

    QString line(const QString& name, const QByteArray& path)
    {
        // A link out of the served folder is shown as itself, as "ls -l"
        // shows every link: nothing of what it points at.
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0)
            return {};
        if (S_ISLNK(info.st_mode) && leadsInside(path)) {
            struct stat target {};
            if (::stat(path.constData(), &target) == 0)
                info = target;
        }
        const bool isDir = S_ISDIR(info.st_mode);
        QString mode = QLatin1String(isDir ? "d" : S_ISLNK(info.st_mode) ? "l" : "-");
        static const char letters[] = "rwx";
        for (int bit = 8; bit >= 0; --bit)
            mode += (info.st_mode & (1u << bit)) ? QLatin1Char(letters[(8 - bit) % 3]) : QLatin1Char('-');
        const int inside = isDir ? entriesInside(path) : 0;
        const long links = inside >= 2 ? inside : 1;
        const QDateTime modified = QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec);
        return mode + QLatin1Char(' ') + QString::number(links).rightJustified(5, QLatin1Char(' ')) + QLatin1Char(' ')
               + owner(info.st_uid).rightJustified(12, QLatin1Char(' ')) + QLatin1Char(' ')
               + group(info.st_gid).rightJustified(12, QLatin1Char(' ')) + QLatin1Char(' ')
               + QString::number(quint64(info.st_size)).rightJustified(10, QLatin1Char(' ')) + QLatin1Char(' ')
               + english.toString(modified, QStringLiteral("MMM dd HH:mm")) + QLatin1Char(' ') + name;
    }
};

CFtpListing::CFtpListing(const QString& folder, const QString& servedFolder)
    : d(std::make_unique<State>())
{
    d->folder = folder;
    d->served = servedFolder.isEmpty() ? QFileInfo(folder).canonicalFilePath() : servedFolder;
    const QByteArray path = QFile::encodeName(folder);
    if (DIR* dir = ::opendir(path.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.')
                ++d->total;
        }
        ::rewinddir(dir);
        d->dir = dir;
    }
}

CFtpListing::~CFtpListing() = default;

QByteArray CFtpListing::next(qsizetype size)
{
    QByteArray out;
    if (!d->headerDone) {
        d->headerDone = true;
        out = "total " + QByteArray::number(d->dir ? d->total : 0) + "\r\n";
    }
    while (d->dir && out.size() < size) {
        const dirent* entry = ::readdir(d->dir);
        if (!entry) {
            ::closedir(d->dir);
            d->dir = nullptr;
            break;
        }
        if (entry->d_name[0] == '.')
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        const QString text = d->line(name, QFile::encodeName(d->folder + QLatin1Char('/') + name));
        if (!text.isEmpty())
            out += CChangeType::utf8ToGbk(text) + '\n';
    }
    return out;
}

// ---- server -----------------------------------------------------------------------

// The pending login checks and the workers that run them. Each check waits
// in turn: of those waiting, one from an address whose last check succeeded
// goes first, then one from an address without a failed check, then the
// rest; within each, the one whose address was served least recently (then
// the oldest). One worker takes any check; another only those from
// addresses whose last check succeeded, so the owner logging in again never
// waits for a guess to be checked, while guessers together still take at
// most one worker. A stop drops the waiting checks; each worker finishes
// the one it runs on its own and ends.
class CFtpUseServer::LoginQueue {
public:
    // `check` runs on a worker; `answer` gets its result once the check
    // no longer counts as pending, so a client told its answer can log in
    // again at once.
    bool add(const QString& address, const QString& prefix, std::function<bool()> check,
             std::function<void(bool)> answer)
    {
        std::lock_guard<std::mutex> locker(m_lock);
        // The bound of one prefix holds once a login from it has failed:
        // the owner's clients that log in at once all wait their turn, and
        // a guesser that takes a new address of its /64 for each guess
        // counts as one. An address whose last login succeeded is not held
        // to it.
        if (m_stopped || m_total >= kLoginChecksMax
            || (m_pending.value(prefix) >= kLoginChecksPerAddress && m_failed.contains(prefix)
                && !m_good.contains(address)))
            return false;
        if (!m_workersStarted) {
            try {
                for (int w = 0; w < kLoginWorkers; ++w)
                    std::thread(&LoginQueue::work, m_self.lock(), false).detach();
                for (int w = 0; w < kGoodLoginWorkers; ++w)
                    std::thread(&LoginQueue::work, m_self.lock(), true).detach();
            } catch (const std::system_error&) {
                // The workers started so far serve the queue.
            }
            m_workersStarted = true;
        }
        m_waiting.push_back({address, prefix, std::move(check), std::move(answer)});
        ++m_pending[prefix];
        ++m_total;
        m_wake.notify_all();
        return true;
    }

    // Whether the last login from an address succeeded.
    bool isGood(const QString& address) const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_good.contains(address);
    }

    void stop()
    {
        std::deque<Waiting> dropped;
        {
            std::lock_guard<std::mutex> locker(m_lock);
            m_stopped = true;
            dropped.swap(m_waiting);
            m_total -= int(dropped.size());
            for (const Waiting& w : dropped) {
                if (--m_pending[w.prefix] <= 0)
                    m_pending.remove(w.prefix);
            }
            m_wake.notify_all();
            m_idle.notify_all();
        }
        // Their answers are dropped here, off the lock: nobody waits for them.
    }

    int pending() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_total;
    }

    void waitIdle() const
    {
        std::unique_lock<std::mutex> locker(m_lock);
        m_idle.wait(locker, [this] { return m_running == 0 && (m_total == 0 || m_stopped); });
    }

    static std::shared_ptr<LoginQueue> make()
    {
        auto queue = std::make_shared<LoginQueue>();
        queue->m_self = queue;
        return queue;
    }

private:
    struct Waiting {
        QString address;
        QString prefix; // the address's /64 for IPv6, as the gate counts it
        std::function<bool()> check;
        std::function<void(bool)> answer;
    };

    // 0: the address's last check succeeded; 1: its prefix's last check
    // did not fail; 2: it failed.
    int standing(const Waiting& w) const
    {
        return m_good.contains(w.address) ? 0 : m_failed.contains(w.prefix) ? 2 : 1;
    }

    // The next check a worker takes (only from good standing when
    // `goodOnly`), or end. Prefixes take turns within a standing, so a
    // first login from a prefix not served lately goes before the guesses
    // of a crowded one.
    std::deque<Waiting>::iterator next(bool goodOnly)
    {
        auto rank = [this](const Waiting& w) { return std::make_pair(standing(w), m_lastServed.value(w.prefix)); };
        auto best = m_waiting.end();
        for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
            if (goodOnly && standing(*it) != 0)
                continue;
            if (best == m_waiting.end() || rank(*it) < rank(*best))
                best = it;
        }
        return best;
    }

    static void work(std::shared_ptr<LoginQueue> queue, bool goodOnly)
    {
        // Guesses are checked on the worker that takes any address: it
        // yields to the threads that serve.
        if (!goodOnly)
            platform::NamedThread::yieldToServedWorkOnThisThread();
        LoginQueue& q = *queue;
        std::unique_lock<std::mutex> locker(q.m_lock);
        for (;;) {
            auto found = q.m_waiting.end();
            q.m_wake.wait(locker, [&] { return q.m_stopped || (found = q.next(goodOnly)) != q.m_waiting.end(); });
            if (q.m_stopped)
                break;
            Waiting job = std::move(*found);
            q.m_waiting.erase(found);
            if (q.m_lastServed.size() > 4096)
                q.m_lastServed.clear();
            q.m_lastServed.insert(job.prefix, ++q.m_serial);
            ++q.m_running;
            locker.unlock();
            const bool ok = job.check();
            job.check = nullptr;
            locker.lock();
            // Only a good login enters m_good, so guessers cannot crowd the
            // owner out of it; the tables stay small.
            if (q.m_failed.size() > 4096)
                q.m_failed.clear();
            if (q.m_good.size() > 4096)
                q.m_good.clear();
            if (ok) {
                q.m_failed.remove(job.prefix);
                q.m_good.insert(job.address);
            } else {
                q.m_good.remove(job.address);
                q.m_failed.insert(job.prefix);
            }
            --q.m_total;
            if (--q.m_pending[job.prefix] <= 0)
                q.m_pending.remove(job.prefix);
            // A check of good standing may wait for the reserved worker.
            q.m_wake.notify_all();
            locker.unlock();
            job.answer(ok);
            job.answer = nullptr;
            locker.lock();
            --q.m_running;
            q.m_idle.notify_all();
        }
        q.m_idle.notify_all();
    }

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    mutable std::condition_variable m_idle;
    std::weak_ptr<LoginQueue> m_self;
    std::deque<Waiting> m_waiting;
    // By prefix: checks pending, and when one was last taken.
    QHash<QString, int> m_pending;
    QHash<QString, quint64> m_lastServed;
    // Prefixes whose last check failed, and addresses whose last check
    // succeeded (a guesser that takes new addresses never has one).
    QSet<QString> m_failed;
    QSet<QString> m_good;
    quint64 m_serial = 0;
    int m_total = 0;
    int m_running = 0;
    bool m_stopped = false;
    bool m_workersStarted = false;
};

// The control port and the sessions it made, each on a thread of its own, so
// that no session's work (a large listing, a slow disk, a stall) holds up
// another's. Accepting rests while the process is out of descriptors: the
// clients stay queued until descriptors come back.
class CFtpUseServer::Listener : public QObject {
public:
    explicit Listener(CFtpUseServer* owner)
        : m_owner(owner)
    {
    }

    void stopAll()
    {
        // Each session goes on its own thread (a deferred delete runs even
        // as the thread ends), then the thread.
        const QList<Slot> sessions = std::exchange(m_sessions, {});
        for (const Slot& slot : sessions) {
            {
                std::lock_guard<std::mutex> locker(slot.state->lock);
                if (!slot.state->finished)
                    slot.home->deleteLater();
            }
            slot.thread->quit();
            slot.thread->wait();
            delete slot.thread;
        }
        m_owner->m_connectionCount.store(0);
    }

    // A connection the gate admitted: its session starts on a thread of its own.
    void incomingConnection(int descriptor, platform::ConnectionGate::Ticket admitted)
    {
        std::optional<platform::ConnectionGate::Ticket> ticket(std::move(admitted));
        // The session's home lives on its thread until the thread ends; the
        // thread ends once the session has gone.
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("FtpSession"));
        thread->setStackSize(kSessionStackBytes);
        QObject::connect(thread, &QThread::started, thread, &platform::PosixIo::blockSigpipeOnThisThread,
                         Qt::DirectConnection);
        auto* home = new QObject;
        home->moveToThread(thread);
        auto state = std::make_shared<SlotState>();
        const quint64 serial = ++m_serial;
        QObject::connect(thread, &QThread::finished, home, [state, home] {
            std::lock_guard<std::mutex> locker(state->lock);
            state->finished = true;
            home->deleteLater();
        }, Qt::DirectConnection);
        QObject::connect(thread, &QThread::finished, this, [this, serial] { reap(serial); }, Qt::QueuedConnection);
        thread->start();
        if (!thread->isRunning()) {
            delete home;
            delete thread;
            refuse(descriptor, "421 Too many connections; try again later.\r\n");
            return;
        }
        m_sessions.append({serial, thread, home, state});
        m_owner->m_connectionCount.fetch_add(1);
        // Called under the gate's lock, which the ticket takes as the session
        // goes, before its thread ends: the home is there when this posts to
        // it. A session not made yet gives way once it is.
        ticket->setGiveWay([home] {
            QMetaObject::invokeMethod(home, [home] {
                if (auto* session = home->findChild<CFtpUseConnection*>(QString(), Qt::FindDirectChildrenOnly))
                    session->giveWay();
                else
                    home->setProperty(kGiveWay, true);
            }, Qt::QueuedConnection);
        });
        auto held = std::make_shared<std::optional<platform::ConnectionGate::Ticket>>(std::move(ticket));
        CFtpUseServer* owner = m_owner;
        QMetaObject::invokeMethod(home, [owner, home, thread, descriptor, held] {
            auto* session = new CFtpUseConnection(descriptor, owner, home);
            QObject::connect(session, &QObject::destroyed, thread, &QThread::quit, Qt::DirectConnection);
            if (!session->isOpen()) {
                // The session closed the descriptor.
                owner->m_connectionCount.fetch_sub(1);
                delete session;
                return;
            }
            session->holdTicket(std::move(**held));
            session->start();
            if (home->property(kGiveWay).toBool())
                session->giveWay();
        }, Qt::QueuedConnection);
    }

    // A session's thread has ended.
    void reap(quint64 serial)
    {
        for (qsizetype i = 0; i < m_sessions.size(); ++i) {
            if (m_sessions[i].serial == serial) {
                const Slot slot = m_sessions.takeAt(i);
                slot.thread->wait();
                delete slot.thread;
                return;
            }
        }
    }

    struct SlotState {
        std::mutex lock;
        bool finished = false;
    };
    struct Slot {
        quint64 serial = 0;
        QThread* thread = nullptr;
        QObject* home = nullptr;
        std::shared_ptr<SlotState> state;
    };
    static constexpr char kGiveWay[] = "giveWay";
    // Enough for a session's own frames and a name lookup's buffers.
    static constexpr uint kSessionStackBytes = 1024 * 1024;

    static void refuse(int descriptor, const char* reply) { platform::TcpListener::refuse(descriptor, reply); }

    CFtpUseServer* m_owner;
    QList<Slot> m_sessions;
    quint64 m_serial = 0;
};

CFtpUseServer::CFtpUseServer(quint16 port, const QString& withDir, QObject* notifyObject)
    : CFtpUseServer(port, withDir, notifyObject, Options())
{
}

void CFtpUseServer::backOff(const QHostAddress& from)
{
    const QString key = platform::ConnectionGate::prefixKey(from);
    const qint64 now = QDeadlineTimer::current().deadline();
    QMutexLocker locker(&m_backOffLock);
    // Addresses long quiet go, so that the table stays small.
    if (m_backOffs.size() >= 1024)
        m_backOffs.removeIf([now](QHash<QString, BackOff>::iterator each) { return each->until + kRefusedForgetMs < now; });
    BackOff& entry = m_backOffs[key];
    entry.ms = entry.ms > 0 && now < entry.until + kRefusedForgetMs
        ? std::min(entry.ms * 2, std::max(kRefusedBackOffMaxMs, m_options.refusedBackOffMs))
        : m_options.refusedBackOffMs;
    entry.until = now + entry.ms;
}

bool CFtpUseServer::backingOff(const QHostAddress& from) const
{
    {
        QMutexLocker locker(&m_backOffLock);
        const auto found = m_backOffs.constFind(platform::ConnectionGate::prefixKey(from));
        if (found == m_backOffs.cend() || QDeadlineTimer::current().deadline() >= found->until)
            return false;
    }
    return !m_loginChecks->isGood(platform::ConnectionGate::addressKey(from));
}

CFtpUseServer::CFtpUseServer(quint16 port, const QString& withDir, QObject* notifyObject, const Options& options)
    : m_notify(notifyObject)
    , m_options(options)
    , m_port(port)
    , m_loginChecks(LoginQueue::make())
{
    m_login = {options.user, options.passwordHash};
    m_commands = loadCommands();
    // A command table that does not map every command to a handler would
    // answer clients with errors: no server starts on it.
    m_commandTableProblem = CFtpUseConnection::commandTableProblem(m_commands);
    if (!m_commandTableProblem.isEmpty()) {
        m_listenError = QStringLiteral("FTP command table %1: %2").arg(commandTablePath(), m_commandTableProblem);
        qWarning().noquote() << "ftp:" << m_listenError;
        return;
    }
    // The base folder with its links resolved; every session is kept inside it.
    const QString resolved = QFileInfo(withDir).canonicalFilePath();
    m_baseDir = resolved.isEmpty() ? QDir::cleanPath(withDir) : resolved;

    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("FtpServer"));
    // Files go out with sendfile(): a client that has gone makes it fail
    // with EPIPE rather than end the process.
    QObject::connect(m_thread, &QThread::started, m_thread, &platform::PosixIo::blockSigpipeOnThisThread,
                     Qt::DirectConnection);
    m_listener = new Listener(this);
    m_listener->moveToThread(m_thread);
    m_thread->start();
    // An address backing off after a 421, past the bounds, or without
    // descriptors to spare: the client is held a while, then told why and
    // closed.
    m_accepting = std::make_unique<platform::GatedListener>(
        QStringLiteral("FtpAccept"),
        platform::ConnectionGate::Bounds{kStrangersMax, kSessionsMax, kDescriptorsPerSession},
        "421 Too many connections; try again later.\r\n");
    m_accepting->setHolding(m_options.refusalHolding);
    m_accepting->setCheck([this](const QHostAddress& peer) -> const char* {
        return backingOff(peer)
            ? "421 Too many logins from this address; try again later.\r\n"
            : nullptr;
    });
    m_accepting->setHandler(m_listener, [l = m_listener](int descriptor, platform::ConnectionGate::Ticket ticket) {
        l->incomingConnection(descriptor, std::move(ticket));
    });
    const QHostAddress host = m_options.listenAddress.isEmpty() ? QHostAddress(QHostAddress::Any)
                                                               : QHostAddress(m_options.listenAddress);
    m_listening = m_accepting->listen(host, port, &m_listenError);
    m_boundPort = m_accepting->serverPort();
}

CFtpUseServer::~CFtpUseServer()
{
    stopFtpServer();
}

void CFtpUseServer::stopFtpServer()
{
    // No connection comes after this; those on their way are closed.
    if (m_accepting)
        m_accepting->stop();
    if (m_thread) {
        QMetaObject::invokeMethod(m_listener, [l = m_listener] {
            l->stopAll();
            delete l;
        }, Qt::BlockingQueuedConnection);
        m_listener = nullptr;
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
        m_listening = false;
    }
    // With the sessions gone, the waiting checks are dropped; the one
    // running is not waited for.
    m_loginChecks->stop();
}

void CFtpUseServer::tellDueRefusals()
{
    if (m_accepting)
        m_accepting->tellDue();
}

void CFtpUseServer::closeConnection(CFtpUseConnection* connection)
{
    m_connectionCount.fetch_sub(1);
    connection->deleteLater();
}

CFtpUseServer::Login CFtpUseServer::login() const
{
    QMutexLocker locker(&m_loginLock);
    return m_login;
}

void CFtpUseServer::setLogin(const QString& user, const QString& passwordHash)
{
    QMutexLocker locker(&m_loginLock);
    m_login = {user, passwordHash};
}

std::optional<QFuture<bool>> CFtpUseServer::checkLogin(const QHostAddress& from, const QString& user,
                                                       const QString& password) const
{
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    std::function<bool(const QString&, const QString&)> matches = m_options.passwordMatches;
    if (!matches)
        matches = &CLockKeyHash::matches;
    auto check = [matches, login = login(), user, password]() -> bool {
        if (login.passwordHash.isEmpty())
            return true;
        // Both are compared, always, so the time tells nothing; only the
        // salted form of a password is kept.
        const bool userOk = login.user.isEmpty() || ftpSameSecret(user, login.user);
        const bool passOk = CLockKeyHash::isSalted(login.passwordHash) && matches(password, login.passwordHash);
        return userOk & passOk;
    };
    auto answer = [promise](bool ok) {
        promise->addResult(ok);
        promise->finish();
    };
    const bool queued = m_loginChecks->add(platform::ConnectionGate::addressKey(from),
                                           platform::ConnectionGate::prefixKey(from), std::move(check), std::move(answer));
    if (!queued)
        return std::nullopt;
    return future;
}

int CFtpUseServer::pendingLoginChecks() const
{
    return m_loginChecks->pending();
}

void CFtpUseServer::waitForLoginChecks() const
{
    m_loginChecks->waitIdle();
}

void CFtpUseServer::didReceiveFileListChanged()
{
    if (QObject* target = m_notify.data())
        QMetaObject::invokeMethod(target, "didReceiveFileListChanged", Qt::QueuedConnection);
}

QString CFtpUseServer::createList(const QString& folder, const QString& servedFolder)
{
    CFtpListing listing(folder, servedFolder);
    QByteArray all;
    for (QByteArray piece = listing.next(); !piece.isEmpty(); piece = listing.next())
        all += piece;
    return CChangeType::decodeGb18030(all);
}

QString CFtpUseServer::commandTablePath()
{
    return platform::PlatformPaths::resources() + QStringLiteral("/PubPathResources/ftp_commands.plist");
}

QHash<QString, QString> CFtpUseServer::loadCommands()
{
    QHash<QString, QString> table;
    const QVariantMap map = platform::PropertyList::readFile(commandTablePath()).value_or(QVariant()).toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        table.insert(it.key(), it.value().toString());
    return table;
}
