#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class CFtpUseServer;

// Owns the running FTP server of the Wi-Fi transfer (one at most).
class CUseFtpServer : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kFtpPort = 10000;

    // Starts serving the folder; false when one runs already, or when the
    // port cannot be opened (see lastError()).
    static bool startFtpServer(const QString& folder);
    static void stopFtpServer();
    static bool isRunning();
    // "ftp://ADDRESS:PORT", or the no-network text.
    static QString getLinkAddr();
    // Why the last start failed ("port 10000 is in use"); empty after a good one.
    static QString lastError();
    // The port listened on (the chosen one when the port is 0).
    static quint16 listeningPort();
    // The stored login for the clients: the user and a salted hash of the
    // password (never the password); an empty password makes the server
    // anonymous again. A running server checks the new login at once.
    static void setLogin(const QString& user, const QString& password);
    // The stored user, empty when anonymous.
    static QString loginUser();
    static bool hasLogin();
    // Tests listen on 127.0.0.1 and a port of the system's choice.
    static void setListenForTesting(const QString& address, quint16 port);
    // The wait after a failed login of the next server started (see
    // CFtpUseServer::Options::failedLoginWait); empty: the real one.
    static void setFailedLoginWaitForTesting(std::function<void(QObject* session, std::function<void()> answer)> wait);

    static CUseFtpServer* getUseFtpServer();
    static void clearUseFtpServer();

    CFtpUseServer* m_FtpServer() const { return m_Server.get(); }
    // Stops the listener and every session.
    void stopServer();
    Q_INVOKABLE void didReceiveFileListChanged() {}

private:
    CUseFtpServer();
    ~CUseFtpServer() override;
    std::unique_ptr<CFtpUseServer> m_Server;
};
