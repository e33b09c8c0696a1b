#pragma once
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

namespace platform {
class HttpServer;
}

// Told the progress of a web upload, on the main thread.
class CUseHttpServerDelegate {
public:
    virtual ~CUseHttpServerDelegate() = default;
    virtual void changeProcessBarValue(float received, float andTotalSize, const QString& andName) = 0;
};

// Owns the two HTTP servers on port 8080: the Wi-Fi transfer server and the
// read-only publishing server (one instance each at most).
class CUseHttpServer : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kHttpPort = 8080;
    enum class Kind { Transfer, Publishing };

    // Starts the transfer server on the folder with the delegate (or none);
    // false without a network address, when it runs, or when the port cannot
    // be opened (see lastError()).
    static bool startHttpServer(CUseHttpServerDelegate* delegate, const QString& andPath);
    static bool stopHttpServer();
    static bool startHttpServerForDis(CUseHttpServerDelegate* delegate, const QString& andPath);
    static bool stopHttpServerForDis();
    // "http://ADDRESS:PORT", or the no-network text.
    static QString getLinkAddr();
    static QString lastError();
    // The link while the server of the kind runs; why it could not start
    // when it failed; else the link (or the no-network text).
    static QString getLinkAddrOrError(Kind kind);
    // The instance of a kind, null while none exists.
    static CUseHttpServer* instance(Kind kind);
    // Tests listen on this address (whatever the network) and port.
    static void setListenForTesting(const QString& address, quint16 port);

    bool startHttpServer(const QString& folder);
    void stopServer();
    bool isRunning() const;
    quint16 listeningPort() const;
    CUseHttpServerDelegate* m_Delegate() const { return m_DelegateValue; }
    void setM_Delegate(CUseHttpServerDelegate* delegate) { m_DelegateValue = delegate; }
    void handleUploadProgressNotification(const QVariantMap& userInfo);
    void changeProgressViewValue(const QVariantList& values);

private:
    explicit CUseHttpServer(Kind kind);
    ~CUseHttpServer() override;
    static bool start(Kind kind, CUseHttpServerDelegate* delegate, const QString& path);
    static bool stop(Kind kind);

    Kind m_Kind;
    std::unique_ptr<platform::HttpServer> webServer;
    CUseHttpServerDelegate* m_DelegateValue = nullptr;
};
