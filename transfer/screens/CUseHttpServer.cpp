/*
 * Runs up to two embedded HTTP servers, one per kind, and reports upload progress to a delegate.
 * The static calls find the slot for a kind, create its server on demand and pass the folder on to
 * the instance, while stopping deletes the instance and empties the slot. Both kinds share one
 * record of port, listen address and last error. Progress arrives as a notification, is unpacked
 * from a list and ends at the delegate.
 */
#include "transfer/screens/CUseHttpServer.h"

#include "foundation/engine/CHardWare.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/core/HttpServer.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PlatformPaths.h"
#include "transfer/screens/CDisHTTPUseConnection.h"
#include "transfer/engine/CWTZHTTPUseConnection.h"

namespace {

struct HttpServerSlots {
    CUseHttpServer* transfer = nullptr;
    CUseHttpServer* publishing = nullptr;
    QString lastError;
    QString listenAddress;
    quint16 port = CUseHttpServer::kHttpPort;
};

HttpServerSlots& httpSlots()
{
    // Built on first use and kept for the life of the process, so the port, address and last error
    // outlast the server objects.
    static HttpServerSlots s;
    return s;
}

// Returns a reference to the pointer itself, so callers can fill or clear the slot through it.
CUseHttpServer*& httpSlotOf(CUseHttpServer::Kind kind)
{
    return kind == CUseHttpServer::Kind::Transfer ? httpSlots().transfer : httpSlots().publishing;
}

} // namespace

// Port and listen address are copied from the shared slots here, so a later setListenForTesting()
// does not reach an existing instance; stop that kind first.
CUseHttpServer::CUseHttpServer(Kind kind)
    : m_Kind(kind)
    , webServer(std::make_unique<platform::HttpServer>())
{
    webServer->setPort(httpSlots().port);
    webServer->setInterface(httpSlots().listenAddress);
    webServer->setDocumentRoot(platform::PlatformPaths::resources()
                               + QStringLiteral("/PubPathResourcesForDownLoadCode/httpserverweb"));
    // Given to the server only: nothing is announced on the network.
    webServer->setType(QStringLiteral("_http._tcp."));
    webServer->setName(QStringLiteral("Tarnvel"));
    if (kind == Kind::Transfer)
        webServer->setConnectionFactory([](qintptr fd, const platform::HttpServerConfig& config) {
            return new CWTZHTTPUseConnection(fd, config, config.servedFolder);
        });
    else
        webServer->setConnectionFactory([](qintptr fd, const platform::HttpServerConfig& config) {
            return new CDisHTTPUseConnection(fd, config, config.servedFolder);
        });
}

CUseHttpServer::~CUseHttpServer()
{
    stopServer();
}

CUseHttpServer* CUseHttpServer::instance(Kind kind)
{
    return httpSlotOf(kind);
}

bool CUseHttpServer::start(Kind kind, CUseHttpServerDelegate* delegate, const QString& path)
{
    // A failed start leaves the instance in its slot, and the next call reuses it. The delegate is
    // set before the attempt, so it is replaced even when the result is false.
    CUseHttpServer*& slot = httpSlotOf(kind);
    if (!slot)
        slot = new CUseHttpServer(kind);
    slot->setM_Delegate(delegate);
    return slot->startHttpServer(path);
}

bool CUseHttpServer::stop(Kind kind)
{
    CUseHttpServer*& slot = httpSlotOf(kind);
    // The destructor shuts the server down, and deleting a null slot does nothing, so stopping
    // twice is harmless.
    delete slot;
    slot = nullptr;
    return true;
}

bool CUseHttpServer::startHttpServer(CUseHttpServerDelegate* delegate, const QString& andPath)
{
    return start(Kind::Transfer, delegate, andPath);
}

bool CUseHttpServer::stopHttpServer()
{
    return stop(Kind::Transfer);
}

bool CUseHttpServer::startHttpServerForDis(CUseHttpServerDelegate* delegate, const QString& andPath)
{
    return start(Kind::Publishing, delegate, andPath);
}

bool CUseHttpServer::stopHttpServerForDis()
{
    return stop(Kind::Publishing);
}

bool CUseHttpServer::startHttpServer(const QString& folder)
{
    // Without a network nobody could reach the server; tests name their address.
    if (httpSlots().listenAddress.isEmpty() && CHardWare::getWifilIpAddressStr().isEmpty())
        return false;
    // A running server keeps its current folder; changing it takes a stop first.
    if (webServer->isRunning())
        return false;
    webServer->setServedFolder(folder);
    QString reason;
    if (!webServer->start(&reason)) {
        httpSlots().lastError = CLanguageManager::getGlobalValueByKey(QStringLiteral("portInUse")).arg(webServer->port());
        return false;
    }
    httpSlots().lastError.clear();
    // Registered only after a successful start and removed in stopServer(). The callback captures
    // this, so the registration must not outlive the object.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(CWTZHTTPUseConnection::kProgressNotification),
        [this](const QVariantMap& userInfo) { handleUploadProgressNotification(userInfo); });
    return true;
}

void CUseHttpServer::stopServer()
{
    if (!webServer->isRunning())
        return;
    webServer->stop();
    platform::NotificationCenter::defaultCenter().removeObserver(
        this, QString::fromLatin1(CWTZHTTPUseConnection::kProgressNotification));
}

bool CUseHttpServer::isRunning() const
{
    return webServer->isRunning();
}

quint16 CUseHttpServer::listeningPort() const
{
    return webServer->listeningPort();
}

void CUseHttpServer::handleUploadProgressNotification(const QVariantMap& userInfo)
{
    // The centre already delivers it on this object's (the main) thread.
    changeProgressViewValue(userInfo.value(QStringLiteral("object")).toList());
}

void CUseHttpServer::changeProgressViewValue(const QVariantList& values)
{
    // The list holds received, total and name in that order, so [50, 200, "a.txt"] becomes
    // changeProcessBarValue(50, 200, "a.txt"). Shorter lists are dropped.
    if (!m_DelegateValue || values.size() <= 2)
        return;
    m_DelegateValue->changeProcessBarValue(values[0].toFloat(), values[1].toFloat(), values[2].toString());
}

QString CUseHttpServer::getLinkAddr()
{
    const QString address = CHardWare::getWifilIpAddressStr();
    if (address.isEmpty())
        return CLanguageManager::getGlobalValueByKey(QStringLiteral("noNet"));
    quint16 port = httpSlots().port;
    // The configured port is the fallback when neither server runs. If both run, publishing is
    // checked last and its port wins.
    for (CUseHttpServer* server : {httpSlots().transfer, httpSlots().publishing}) {
        if (server && server->isRunning())
            port = server->listeningPort();
    }
    return QStringLiteral("http://%1:%2").arg(address).arg(port);
}

QString CUseHttpServer::getLinkAddrOrError(Kind kind)
{
    const CUseHttpServer* server = instance(kind);
    // The error text is shared by both kinds and is cleared by the next successful start of
    // either.
    if ((!server || !server->isRunning()) && !lastError().isEmpty())
        return lastError();
    return getLinkAddr();
}

QString CUseHttpServer::lastError()
{
    return httpSlots().lastError;
}

void CUseHttpServer::setListenForTesting(const QString& address, quint16 port)
{
    httpSlots().listenAddress = address;
    httpSlots().port = port;
}
