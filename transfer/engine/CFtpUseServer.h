#pragma once
#include "platform/core/GatedListener.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QHostAddress;
class QThread;
class CFtpUseConnection;
template <typename T>
class QFuture;

// Streams a folder's listing in the long "ls -l" form, in GB 18030: the
// "total" line, then one line per entry (hidden ones left out). A link is
// shown as what it points at when that lies inside the served folder (the
// listed folder when none is given), else as the link itself.
class CFtpListing {
public:
    explicit CFtpListing(const QString& folder, const QString& servedFolder = {});
    ~CFtpListing();
    // The next piece of about `size` bytes; empty at the end.
    QByteArray next(qsizetype size = 64 * 1024);

private:
    struct State;
    std::unique_ptr<State> d;
};

// The FTP server: listens on a port of its own thread and keeps one session
// per client, every session confined to the base folder. Its notices reach
// the notification object on that object's thread.
class CFtpUseServer : public QObject {
    Q_OBJECT
public:
    // An address refused with 421 is refused at accept (held, then told
    // 421), before any greeting, for a back-off that doubles each time it is refused again, up to the
    // most; one quiet for kRefusedForgetMs after its back-off starts anew.
    // An IPv6 address backs off with its /64, as the gate counts it.
    static constexpr int kRefusedBackOffMs = 500;
    static constexpr int kRefusedBackOffMaxMs = 16000;
    static constexpr int kRefusedForgetMs = 60000;

    struct Options {
        QString listenAddress;        // empty: every interface
        QString user;                 // a login; anonymous while the password is empty
        QString passwordHash;         // the password's salted hash (CLockKeyHash), never the password
        int idleTimeoutMs = 5 * 60 * 1000;
        // How long a session may take to log in.
        int loginTimeoutMs = kLoginTimeoutMs;
        int lineMax = 4096;
        // Whether a password matches the stored hash; empty: CLockKeyHash.
        // Runs on a login worker, never on the thread that serves the sessions.
        std::function<bool(const QString& password, const QString& hash)> passwordMatches;
        // Calls `answer` on the session's thread when the wait after a
        // failed login is over; empty: a timer of kFailedLoginDelayMs.
        std::function<void(QObject* session, std::function<void()> answer)> failedLoginWait;
        // The first back-off of an address refused with 421.
        int refusedBackOffMs = kRefusedBackOffMs;
        // How a connection refused at accept (past the bounds, or backing
        // off) is held before it is told why (see GatedListener::Holding).
        platform::GatedListener::Holding refusalHolding;
        // Tests: called on a session's thread each time it reads the
        // kernel's view of the connection that an upload's reply went to.
        std::function<void(int connection)> replyLook;
    };

    // A failed login is answered after this wait, and the session ends
    // after kLoginFailuresMax of them: passwords cannot be tried at speed.
    static constexpr int kFailedLoginDelayMs = 1000;
    static constexpr int kLoginFailuresMax = 3;
    // Sessions not logged in yet, and logged in, at once (see
    // ConnectionGate): a stranger beyond the bound takes the place of the
    // oldest of the most crowded address, which is told 421; a login
    // beyond the bound is refused with 421. A session may open up to
    // kDescriptorsPerSession descriptors beyond its socket (a data port or
    // connection, a file, a listed folder).
    static constexpr int kStrangersMax = 128;
    static constexpr int kSessionsMax = 64;
    static constexpr int kDescriptorsPerSession = 3;
    // A session not logged in by then ends.
    static constexpr int kLoginTimeoutMs = 30 * 1000;
    // Login checks that run at once; the others wait their turn. One for
    // any address: many guessing clients together try no faster than the
    // hash allows, and take at most one core from the app. One more only
    // for addresses whose last login succeeded, so the owner is checked at
    // once however many guess.
    static constexpr int kLoginWorkers = 1;
    static constexpr int kGoodLoginWorkers = 1;
    // Login checks waiting or running, from one address whose last check
    // failed and in all (as many as sessions may wait); a login beyond
    // either is refused with 421. An IPv6 address counts by its /64, as the
    // gate counts it, so a guesser that takes a new address for each guess
    // is one; an address whose last login succeeded is not bounded.
    // Addresses take turns, so clients guessing from other addresses
    // delay a login by the check running at most.
    static constexpr int kLoginChecksPerAddress = 2;
    static constexpr int kLoginChecksMax = kStrangersMax + kSessionsMax;

    // Listens at once; see isListening() and listenError().
    CFtpUseServer(quint16 port, const QString& withDir, QObject* notifyObject, const Options& options);
    CFtpUseServer(quint16 port, const QString& withDir, QObject* notifyObject);
    ~CFtpUseServer() override;

    bool isListening() const { return m_listening; }
    QString listenError() const { return m_listenError; }
    // Set when the command table does not map every command to a handler;
    // such a server never listens.
    QString commandTableProblem() const { return m_commandTableProblem; }
    quint16 portNumber() const { return m_port; }
    // The port bound (the chosen one when the port asked for was 0).
    quint16 listeningPort() const { return m_boundPort; }
    QString baseDir() const { return m_baseDir; }
    bool changeRoot() const { return true; }
    const Options& options() const { return m_options; }
    // Command word (lower case) -> handler name.
    const QHash<QString, QString>& commands() const { return m_commands; }
    int connectionCount() const { return m_connectionCount.load(); }
    // The login the sessions check (any thread): a user (any user when
    // empty) and the password's salted hash; anonymous while that is empty.
    struct Login {
        QString user;
        QString passwordHash;
    };
    Login login() const;
    void setLogin(const QString& user, const QString& passwordHash);
    // Checks a user and password from a client's address against the login
    // on the login worker (the salted hash is slow by design); true when
    // anonymous. Nothing when that address or all have as many checks
    // pending as allowed.
    std::optional<QFuture<bool>> checkLogin(const QHostAddress& from, const QString& user, const QString& password) const;
    // Any thread: a client from `from` was refused with 421; see
    // kRefusedBackOffMs.
    void backOff(const QHostAddress& from);
    // Whether connections from an address are closed at accept now: its
    // prefix (ConnectionGate::prefixKey) backs off, and its own last login
    // did not succeed.
    bool backingOff(const QHostAddress& from) const;
    // Checks waiting or running.
    int pendingLoginChecks() const;
    // The connections held at accept whose time is over are told now (see
    // GatedListener::tellDue).
    void tellDueRefusals();
    // Returns once every check started has answered.
    void waitForLoginChecks() const;

    void stopFtpServer();
    void closeSocket() { stopFtpServer(); }
    // A session's thread: the session ends.
    void closeConnection(CFtpUseConnection* connection);
    // Any thread: files changed (deleted, renamed, stored).
    void didReceiveFileListChanged();
    // The whole listing of a folder as text (see CFtpListing).
    static QString createList(const QString& folder, const QString& servedFolder = {});
    // The command table of the bundle, and where it is read from.
    static QHash<QString, QString> loadCommands();
    static QString commandTablePath();

private:
    class Listener;
    friend class Listener;
    class LoginQueue;

    QPointer<QObject> m_notify;
    Options m_options;
    quint16 m_port = 0;
    quint16 m_boundPort = 0;
    QString m_baseDir;
    QHash<QString, QString> m_commands;
    bool m_listening = false;
    QString m_listenError;
    QString m_commandTableProblem;
    QThread* m_thread = nullptr;
    Listener* m_listener = nullptr;
    std::unique_ptr<platform::GatedListener> m_accepting;
    std::atomic<int> m_connectionCount{0};
    mutable QMutex m_loginLock;
    Login m_login;
    struct BackOff {
        qint64 until = 0; // on the monotonic clock, in ms
        int ms = 0;
    };
    mutable QMutex m_backOffLock;
    QHash<QString, BackOff> m_backOffs;
    // Shared with the login worker, which may finish the check it runs
    // after the server has gone.
    std::shared_ptr<LoginQueue> m_loginChecks;
};
