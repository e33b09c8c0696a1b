#pragma once
#include <QObject>
#include <QStringList>
#include <functional>

class QLocalServer;

// One running app per home folder. The running app holds a lock on a file
// in the home for its whole life; `tarnvel FILE` that cannot take it hands
// the file to the app that holds it, through a local socket in the home's
// tmp folder (a folder only its user can reach), and never becomes a
// second app of the home.
class CAppInstance : public QObject {
    Q_OBJECT
public:
    explicit CAppInstance(QObject* parent = nullptr);
    // Gives the lock back.
    ~CAppInstance() override;

    // The socket's path for the current home folder; empty, with the reason
    // in `error`, when its folder is not this user's alone (see
    // privateFolder), as one made beforehand by another user or a link.
    static QString socketPath(QString* error = nullptr);
    // Makes the folder with access for this user only, or takes one already
    // there only when it is a real folder (not a link) of this user that
    // gives no access to group or others; else false with the reason.
    static bool privateFolder(const QString& path, QString* error);
    // The lock file of the current home folder.
    static QString lockPath();

    enum class Lock { Taken, Held, Failed };
    // Takes the home's lock for as long as this object lives: Held when
    // another process has it, Failed when the lock file cannot be made.
    Lock lockHome();
    // Whether this process holds its home's lock: the start's sweep of
    // partial files runs only then.
    static bool holdsHomeLock();

    enum class Handover { Handed, NoAnswer, NoApp };
    // Hands the files to the app listening on the socket: NoApp when none
    // listens (nothing was sent), NoAnswer when the files went out and no
    // answer came in time (the app then drops them, see listen).
    static Handover sendToRunning(const QStringList& files, int timeoutMs);

    // How long a start waits for the running app to take its files.
    static constexpr int kHandOverWaitMs = 10000;
    enum class Start { Run, Handed, NoAnswer, NoSocket };
    // What this start does: Run when it took the lock (or no lock can be
    // made and no app answers), Handed when the app holding the lock took
    // the files, NoAnswer when that app did not take them within waitMs,
    // NoSocket when another app holds the lock and the socket's folder is
    // refused (error() says why).
    Start begin(const QStringList& files, int waitMs = kHandOverWaitMs);
    // Why the last begin or listen could not use the socket, or empty.
    QString error() const { return m_Error; }

    // Listens for later starts, when this object holds the home's lock and
    // the socket's folder is private (else false, with error()); the
    // files of each start go to `open` together, on the main thread (a start
    // without files sends none). A start that gave up waiting before its
    // files were read is not acted on.
    bool listen(std::function<void(const QStringList& paths)> open);
    // Stops listening.
    void close();
    // The files named on a command line (everything that is not an option
    // or an option's value), made absolute.
    static QStringList filesFromArguments(const QStringList& arguments);

private:
    QLocalServer* m_Server = nullptr;
    std::function<void(const QStringList&)> m_Open;
    int m_LockFd = -1;
    QString m_Error;
};
