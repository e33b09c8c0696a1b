/*
 * Runs at most one FTP server for the process, through static functions over one shared slot. The
 * slot keeps the settings and last error apart from the instance, so they outlast it.
 * startFtpServer copies the settings into a new server, and stopFtpServer shuts it down and
 * deletes the instance.
 */
#include "transfer/CUseFtpServer.h"

#include "foundation/CHardWare.h"
#include "foundation/CLanguageManager.h"
#include "transfer/CFtpUseServer.h"

namespace {

struct FtpServerSlot {
    CUseFtpServer* instance = nullptr;
    QString lastError;
    QString listenAddress;
    quint16 port = CUseFtpServer::kFtpPort;
    QString user;
    QString password;
};

FtpServerSlot& ftpSlot()
{
    static FtpServerSlot slot;
    return slot;
}

} // namespace

CUseFtpServer::CUseFtpServer() = default;
CUseFtpServer::~CUseFtpServer() = default;

CUseFtpServer* CUseFtpServer::getUseFtpServer()
{
    FtpServerSlot& slot = ftpSlot();
    if (!slot.instance)
        slot.instance = new CUseFtpServer;
    return slot.instance;
}

void CUseFtpServer::clearUseFtpServer()
{
    FtpServerSlot& slot = ftpSlot();
    delete slot.instance;
    slot.instance = nullptr;
}

// Refuses while an instance exists and then leaves lastError untouched.
bool CUseFtpServer::startFtpServer(const QString& folder)
{
    FtpServerSlot& slot = ftpSlot();
    if (slot.instance)
        return false;
    CFtpUseServer::Options options;
    options.listenAddress = slot.listenAddress;
    options.user = slot.user;
    options.password = slot.password;
    CUseFtpServer* instance = getUseFtpServer();
    instance->m_Server = std::make_unique<CFtpUseServer>(slot.port, folder, instance, options);
    // The server is already expected to listen once constructed. On failure the instance is
    // removed again, since isRunning only tests that one exists.
    if (!instance->m_Server->isListening()) {
        slot.lastError = CLanguageManager::getGlobalValueByKey(QStringLiteral("portInUse")).arg(slot.port);
        clearUseFtpServer();
        return false;
    }
    slot.lastError.clear();
    return true;
}

void CUseFtpServer::stopFtpServer()
{
    FtpServerSlot& slot = ftpSlot();
    if (!slot.instance)
        return;
    slot.instance->stopServer();
    clearUseFtpServer();
}

// Leaves the instance in place without a server; stopFtpServer deletes it afterwards.
void CUseFtpServer::stopServer()
{
    if (m_Server)
        m_Server->stopFtpServer();
    m_Server.reset();
}

bool CUseFtpServer::isRunning()
{
    return ftpSlot().instance != nullptr;
}

quint16 CUseFtpServer::listeningPort()
{
    const FtpServerSlot& slot = ftpSlot();
    // Asks the live server first and falls back to the configured port when there is none.
    if (slot.instance && slot.instance->m_Server)
        return slot.instance->m_Server->listeningPort();
    return slot.port;
}

QString CUseFtpServer::lastError()
{
    return ftpSlot().lastError;
}

QString CUseFtpServer::getLinkAddr()
{
    const QString address = CHardWare::getWifilIpAddressStr();
    if (address.isEmpty())
        return CLanguageManager::getGlobalValueByKey(QStringLiteral("noNet"));
    return QStringLiteral("ftp://%1:%2").arg(address).arg(listeningPort());
}

// Takes effect at the next start, because a running server was given its options when it was
// created.
void CUseFtpServer::setLogin(const QString& user, const QString& password)
{
    ftpSlot().user = user;
    ftpSlot().password = password;
}

void CUseFtpServer::setListenForTesting(const QString& address, quint16 port)
{
    ftpSlot().listenAddress = address;
    ftpSlot().port = port;
}
