#pragma once
#include "platform/core/ConnectionGate.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

class CFtpListing;
class CFtpUseDataConnection;
class CFtpUseServer;
class QTcpSocket;
class QTimer;
namespace platform {
class TcpListener;
}

// One FTP session on the server's thread: reads command lines (GB 18030),
// answers them, keeps the current folder inside the server's base folder and
// runs one transfer at a time over a passive or active data connection.
class CFtpUseConnection : public QObject {
    Q_OBJECT
public:
    enum TransferMode { PASV = 0, EPSV = 1, PORT = 2, LPRT = 3, EPRT = 4 };

    CFtpUseConnection(qintptr descriptor, CFtpUseServer* forServer, QObject* parent);
    ~CFtpUseConnection() override;
    // Whether the socket took the descriptor; a session that did not is
    // deleted unstarted.
    bool isOpen() const { return !m_ended; }
    // Writes the greeting and starts reading.
    void start();
    // The session's place among the server's, freed when it goes.
    void holdTicket(platform::ConnectionGate::Ticket ticket) { m_ticket.emplace(std::move(ticket)); }
    // A stranger pushed out by a newcomer is told so and ends.
    void giveWay();

    int transferMode() const { return m_transferMode; }
    QString currentDir() const { return m_currentDir; }
    QString currentFile() const { return m_currentFile; }
    QString rnfrFilename() const { return m_rnfrFilename; }
    quint16 dataPort() const { return m_dataPort; }
    QHostAddress connectionAddress() const;

    // The path a command names, links resolved; null when it does not exist
    // or lies outside the base folder.
    QString rootedPath(const QString& text) const;
    // The path a command names without resolving links (standardised).
    QString makeFilePathFrom(const QString& text) const;
    // Where an entry named by a command is made, renamed or deleted: the
    // folder above resolved and inside the base folder, the last part kept;
    // null outside it or for the base folder itself.
    QString validNewFilePath(const QString& text) const;
    QString visibleCurrentDir() const;
    bool canChangeDirectoryTo(const QString& path) const;
    // The path is the current folder or a folder above it.
    bool holdsCurrentDir(const QString& path) const;
    bool changedCurrentDirectoryTo(const QString& text);
    // The argument of a command: the text after the command word and its
    // one space, exactly as sent (words split at each single space).
    static QString fileNameFromArgs(const QStringList& words);
    // The path of LIST and NLST: the argument without its leading option
    // words (empty ones and those that begin with "-"), the rest as sent.
    static QString listingPathFromArgs(const QStringList& words);

    void sendMessage(const QString& text);

    // What is wrong with a command table (command word -> handler name):
    // empty, a command naming no handler, or a handler no command reaches.
    // Empty when every command maps to a handler and every handler is reached.
    static QString commandTableProblem(const QHash<QString, QString>& table);

private:
    using Handler = void (CFtpUseConnection::*)(const QStringList&);
    static const QHash<QString, Handler>& handlers();
    // The handler's argument names a user, file or folder.
    static bool namesAnEntry(Handler handler);
    static bool hasControlCharacter(const QString& text);

    void onReadyRead();
    void processDataRead(const QByteArray& line);
    void processCommand(const QStringList& words);
    void restartIdleTimer();
    void endSession();
    // Tells the server once that the session is over.
    void leaveServer();

    // Data channel.
    void openDataSocket(int mode, const QHostAddress& peer, quint16 port);
    void dropDataChannel();
    void onDataConnected(CFtpUseDataConnection* connection);
    void startPendingTransfer();
    void finishTransfer(bool ok, const QString& error);
    // Keeps or drops an upload whose data has ended (see the rule there).
    void settleUpload();
    // Puts the upload under its name; 0 or the errno.
    int placeUpload();
    // The reply to an upload put in place reached the client (kept), or
    // the connection failed before it did (put back).
    void endPlaced(bool outlived);
    enum class ReplyVerdict { Keep, Drop, Wait };
    // Judges a placed upload by what the kernel knows of its control
    // connection (see settleUpload): kept once a reading saw the
    // connection alive kFtpReplyGraceMs after the client's system
    // acknowledged the reply, or ended in order after it, or the client
    // spoke after it; dropped once it failed before any of these. `waitMs`
    // gets the time until a reading can tell, when that is known.
    ReplyVerdict judgeReply(bool clientSpoke, qint64* waitMs = nullptr) const;
    // Ends the watch of a placed upload once its reply's fate is known.
    void checkPlaced();
    void takeWaitingData();
    bool controlConnectionAlive() const;
    bool quitWaiting() const;
    void abortTransfer();
    bool beginTransfer(const QString& label);

    // Handlers.
    void doUser(const QStringList& args);
    void doPass(const QStringList& args);
    // The answer of the login worker; a failure is told after a wait.
    void loginChecked(bool ok);
    void readCommandsAgain();
    // The login is good: the session becomes known, or ends when the
    // known ones are as many as allowed.
    void loggedIn();
    void doQuit(const QStringList& args);
    void doStat(const QStringList& args);
    void doFeat(const QStringList& args);
    void doList(const QStringList& args);
    void doNlst(const QStringList& args);
    void doPwd(const QStringList& args);
    void doNoop(const QStringList& args);
    void doSyst(const QStringList& args);
    void doType(const QStringList& args);
    void doOpts(const QStringList& args);
    void doCwd(const QStringList& args);
    void doCdUp(const QStringList& args);
    void doMkdir(const QStringList& args);
    void doDele(const QStringList& args);
    void doRnfr(const QStringList& args);
    void doRnto(const QStringList& args);
    void doSize(const QStringList& args);
    void doMlst(const QStringList& args);
    void doRetr(const QStringList& args);
    void doStor(const QStringList& args);
    void doPort(const QStringList& args);
    void doEprt(const QStringList& args);
    void doLprt(const QStringList& args);
    void doPasv(const QStringList& args);
    void doEpsv(const QStringList& args);
    void doAbor(const QStringList& args);

    bool isInside(const QString& path) const;
    bool loginRequired() const;

    struct Transfer {
        enum Kind { None, SendFile, SendListing, Receive } kind = None;
        bool started = false;
        // An upload whose data has ended, waiting to be kept or dropped.
        bool settling = false;
        int fileFd = -1;
        qint64 size = 0;
        std::unique_ptr<CFtpListing> listing;
        QString tempPath;
        QString target;
    };
    // An upload in place whose reply the client's system has not yet
    // acknowledged: what is needed to put back what it replaced.
    struct Placed {
        bool watching = false;
        QString target;
        // The file the upload replaced, under the upload's partial name;
        // empty when the name was new.
        QString replaced;
        dev_t device = 0;
        ino_t inode = 0;
        // The control connection, still open once the socket lets it go.
        int probe = -1;
        // Where the reply ends among the data bytes of the connection.
        quint64 replyEnd = 0;
    };

    CFtpUseServer* m_server;
    QTcpSocket* m_socket = nullptr;
    QTimer* m_idle = nullptr;
    QTimer* m_loginDeadline = nullptr;
    QTimer* m_replyCheck = nullptr;
    int m_replyCheckMs = 1;
    QByteArray m_in;
    bool m_ended = false;
    bool m_leftServer = false;
    bool m_quitSeen = false;
    QString m_base;
    QString m_currentDir;
    QString m_currentUser;
    QString m_currentFile;
    QString m_rnfrFilename;
    bool m_loggedIn = false;
    // A login is being checked, or its failure waits to be told.
    bool m_loginWaiting = false;
    int m_loginFailures = 0;
    int m_transferMode = PASV;
    quint16 m_dataPort = 2001;
    platform::TcpListener* m_dataListener = nullptr;
    CFtpUseDataConnection* m_dataConnection = nullptr;
    bool m_dataFailed = false;
    Transfer m_transfer;
    Placed m_placed;
    std::optional<platform::ConnectionGate::Ticket> m_ticket;
};
