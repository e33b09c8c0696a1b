/*
 * Runs at most one FTP server behind static functions that share a single slot. The existence of
 * the slot's instance is what counts as running, so a failed start deletes the instance again and
 * leaves its reason in lastError. The login is kept in the user defaults, read at each start and
 * also handed to a running server when it changes.
 */
#include "transfer/engine/CUseFtpServer.h"

#include "foundation/engine/CHardWare.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CLockKeyHash.h"
#include "platform/core/UserDefaults.h"
#include "transfer/engine/CFtpUseServer.h"

namespace {

// Outlives the server instances, so the error of a failed start and the listen settings remain
// after an instance is deleted.
struct FtpServerSlot {
    CUseFtpServer* instance = nullptr;
    QString lastError;
    QString listenAddress;
    quint16 port = CUseFtpServer::kFtpPort;
    std::function<void(QObject*, std::function<void()>)> failedLoginWait;
};

// The login's user-defaults keys.
const QString kFtpLoginUserKey = QStringLiteral("FtpLoginUser");
const QString kFtpLoginHashKey = QStringLiteral("FtpLoginPasswordHash");

// A stored value that isSalted refuses counts as no login: hasLogin is then false, and a start
// passes neither hash nor user.
QString ftpStoredHash()
{
    const QString stored = platform::UserDefaults::standard().value(kFtpLoginHashKey).toString();
    return CLockKeyHash::isSalted(stored) ? stored : QString();
}

// The slot is built at the first call, so its use does not depend on the order in which static
// objects are initialized.
FtpServerSlot& ftpSlot()
{
    static FtpServerSlot slot;
    return slot;
}

} // namespace

CUseFtpServer::CUseFtpServer() = default;
CUseFtpServer::~CUseFtpServer() = default;

// A new instance has no server in it yet; startFtpServer adds one. As that function refuses to
// start while an instance exists, one made here has to be cleared before a start.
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

bool CUseFtpServer::startFtpServer(const QString& folder)
{
    FtpServerSlot& slot = ftpSlot();
    // Has to be tested before getUseFtpServer() below, which creates the instance when there is
    // none.
    if (slot.instance)
        return false;
    CFtpUseServer::Options options;
    options.listenAddress = slot.listenAddress;
    options.failedLoginWait = slot.failedLoginWait;
    options.passwordHash = ftpStoredHash();
    // User and hash go together: without a usable hash the user stays empty too.
    if (!options.passwordHash.isEmpty())
        options.user = loginUser();
    CUseFtpServer* instance = getUseFtpServer();
    instance->m_Server = std::make_unique<CFtpUseServer>(slot.port, folder, instance, options);
    // Looked at before the port, so this message wins when both have failed.
    if (!instance->m_Server->commandTableProblem().isEmpty()) {
        slot.lastError = CLanguageManager::getGlobalValueByKey(QStringLiteral("ftpCommandTableBroken"));
        clearUseFtpServer();
        return false;
    }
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
    // The listener and the sessions are stopped while the instance still exists; only then is it
    // deleted.
    slot.instance->stopServer();
    clearUseFtpServer();
}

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
    // With port 0 the system picks the port, and the server alone knows which; the slot still says
    // 0.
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

void CUseFtpServer::setLogin(const QString& user, const QString& password)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    const QString hash = password.isEmpty() ? QString() : CLockKeyHash::hashKey(password);
    // An empty hash stands for no login, so both keys go and no user is left without a password.
    if (hash.isEmpty()) {
        defaults.remove(kFtpLoginUserKey);
        defaults.remove(kFtpLoginHashKey);
    } else {
        defaults.setValue(kFtpLoginUserKey, user);
        defaults.setValue(kFtpLoginHashKey, hash);
    }
    defaults.synchronize();
    // The server got its login through the options at its start, so a change in the defaults has
    // to be passed on separately.
    const FtpServerSlot& slot = ftpSlot();
    if (slot.instance && slot.instance->m_Server)
        slot.instance->m_Server->setLogin(hash.isEmpty() ? QString() : user, hash);
}

QString CUseFtpServer::loginUser()
{
    return hasLogin() ? platform::UserDefaults::standard().value(kFtpLoginUserKey).toString() : QString();
}

bool CUseFtpServer::hasLogin()
{
    return !ftpStoredHash().isEmpty();
}

// Takes effect at the next start; a server that already runs keeps its address and port.
void CUseFtpServer::setListenForTesting(const QString& address, quint16 port)
{
    ftpSlot().listenAddress = address;
    ftpSlot().port = port;
}

void CUseFtpServer::setFailedLoginWaitForTesting(std::function<void(QObject*, std::function<void()>)> wait)
{
    ftpSlot().failedLoginWait = std::move(wait);
}
