/*
 * Runs the device's peer session and keeps a record of the files sent to and received from each
 * peer. Session signals reach peerChangedState, which maintains the list that sendDataToAll
 * addresses, and the resource handlers, which turn transfer events into records. Sending and
 * receiving meet in addRecord: it updates the record, adjusts the count of running transfers, sets
 * the idle timer and posts the notification that screens listen for. The name of an incoming
 * resource first passes through receiveTarget, which decides where it lands or refuses it.
 */
#include "transfer/screens/CPeerConnectivityBase.h"

#include "appearance/CEffectManager.h"
#include "appearance/CNotifyController.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/IdleTimer.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PartialFile.h"
#include "platform/core/PlatformPaths.h"
#include "transfer/screens/CPeerBrowserController.h"
#include "transfer/screens/CPeerConnectivityBaseDelegate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QStorageInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

QString peerText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// The name confined to the folder: relative, no empty, "." or ".." parts.
bool peerNameIsPlain(const QString& name)
{
    // A null character is refused because system calls end a path there, so the name checked and
    // the name created would differ.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)))
        return false;
    // The split keeps empty parts, so "a//b" and "a/" are refused just like "a/../b", while
    // "Trip/a.txt" passes.
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString& part : parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

} // namespace

CPeerConnectivityBase::CPeerConnectivityBase(const platform::PeerNetwork& network, QObject* parent)
    : QObject(parent), m_Session(new platform::PeerSession(deviceName(), network, this))
{
    connect(m_Session, &platform::PeerSession::peerChangedState, this, &CPeerConnectivityBase::peerChangedState);
    // This handler and the two resource handlers are virtual, and a signal connected to a virtual
    // member runs the override of the object's actual class. Subclasses therefore need no
    // connections of their own.
    connect(m_Session, &platform::PeerSession::didReceiveData, this, &CPeerConnectivityBase::didReceiveDataFromPeer);
    connect(m_Session, &platform::PeerSession::didStartReceivingResource, this,
            &CPeerConnectivityBase::didStartReceivingResource);
    connect(m_Session, &platform::PeerSession::didFinishReceivingResource, this,
            &CPeerConnectivityBase::didFinishReceivingResource);
    m_Session->setInvitationHandler(
        [this](const platform::PeerID& from, const std::function<void(bool)>& answer) { showInvitation(from, answer); });
    m_Session->setResourceTarget(
        [this](const QString& name, qint64 size, const platform::PeerID&, QString* error) {
            return receiveTarget(name, size, error);
        });
}

CPeerConnectivityBase::~CPeerConnectivityBase()
{
    // The browser can outlive this object and points back to it, so that pointer is cleared first.
    // The QPointer is already null if the browser was deleted earlier.
    if (browser)
        browser->clearPeerConnectivity();
}

QString CPeerConnectivityBase::deviceName()
{
    const QString name = qEnvironmentVariable("TARNVEL_PEER_NAME");
    if (!name.isEmpty())
        return name;
    // getpwuid gives null when the user has no account entry; the user part then stays empty and
    // the name starts with the host.
    const passwd* account = ::getpwuid(::getuid());
    const QString user = account && account->pw_name ? QString::fromLocal8Bit(account->pw_name) : QString();
    return deviceName(user, QHostInfo::localHostName(), platform::PlatformPaths::home());
}

QString CPeerConnectivityBase::deviceName(const QString& user, const QString& host, const QString& home)
{
    const QString machine = user.isEmpty() ? host : user + QLatin1Char('@') + host;
    // The same home folder gives the same mark at every start, so the name is stable. Four hex
    // digits allow 65,536 values, so the mark tells homes apart but is no unique identifier.
    const QByteArray mark = QCryptographicHash::hash(home.toUtf8(), QCryptographicHash::Sha1).toHex().left(4);
    return machine + QStringLiteral(" \u00b7 ") + QString::fromLatin1(mark);
}

void CPeerConnectivityBase::serverStart()
{
    m_Session->startAdvertisingPeer(kServiceType);
}

void CPeerConnectivityBase::serverStop()
{
    // Both roles share m_Session, so this also ends connections made through the browser.
    // clientStop disconnects in the same way but leaves advertising on.
    m_Session->disconnect();
    m_Session->stopAdvertisingPeer();
}

bool CPeerConnectivityBase::isOpenServer() const
{
    return m_Session->isAdvertising();
}

void CPeerConnectivityBase::clientStart(platform::ViewController* controller)
{
    // The QPointer turns null once the controller is deleted, so a later call makes a new one. A
    // browser that is still presented is reused and not presented a second time.
    if (!browser)
        browser = CPeerBrowserController::createPeerBrowserController(this);
    if (!browser->presentingViewController())
        CEffectManager::presentViewControllerEffect(browser, controller);
}

void CPeerConnectivityBase::clientStop()
{
    m_Session->disconnect();
}

void CPeerConnectivityBase::showInvitation(const platform::PeerID& from, const std::function<void(bool)>& answer)
{
    auto* alert = new platform::AlertController(peerText("nearInvitation"),
                                                peerText("nearInvitationFrom").arg(from.displayName));
    alert->addAction(peerText("nearDecline"), platform::AlertController::ActionStyle::Cancel, [answer] { answer(false); });
    alert->addAction(peerText("nearAccept"), platform::AlertController::ActionStyle::Default, [answer] { answer(true); });
    // With no screen to show the alert on, the invitation is declined at once, so the inviting
    // device is not left waiting for an answer.
    if (platform::ViewController* host = CFunction::getNeedUseViewController())
        host->presentViewController(alert, true);
    else
        answer(false);
}

void CPeerConnectivityBase::peerChangedState(const platform::PeerID& peer, platform::PeerSession::State state)
{
    if (state == platform::PeerSession::State::Connected) {
        // A repeated Connected must not add the peer twice, or sendDataToAll would list it twice
        // as a target.
        if (!usePeers.contains(peer))
            usePeers.append(peer);
    } else if (state == platform::PeerSession::State::NotConnected) {
        usePeers.removeAll(peer);
    } else {
        // A state between the two leaves the list as it was, so the delegate is not told.
        return;
    }
    doRefreshPeerIdChange();
}

void CPeerConnectivityBase::doRefreshPeerIdChange()
{
    if (theDelegate)
        theDelegate->peerIdChangesDo();
}

// Finds the peer's entry or appends an empty one, so merely asking for a peer creates it. The
// reference points into the list: a later append or removal can move the entries, so it must not
// be kept across calls that add or drop peers.
COnePeerDatas& CPeerConnectivityBase::peerDatas(QList<COnePeerDatas>& all, const platform::PeerID& peer)
{
    for (COnePeerDatas& datas : all)
        if (datas.peerId == peer)
            return datas;
    all.append(COnePeerDatas::createOnePeerData(peer));
    return all.last();
}

COnePeerDatas& CPeerConnectivityBase::getOnePeerSendData(const platform::PeerID& peer)
{
    return peerDatas(m_SendDatas, peer);
}

COnePeerDatas& CPeerConnectivityBase::getOnePeerReceiveData(const platform::PeerID& peer)
{
    return peerDatas(m_ReceiveDatas, peer);
}

void CPeerConnectivityBase::checkDeleteSendAndRecvDatas()
{
    const auto empty = [](const COnePeerDatas& datas) { return datas.getFileObjsNum() == 0; };
    m_SendDatas.removeIf(empty);
    m_ReceiveDatas.removeIf(empty);
}

bool CPeerConnectivityBase::sendData(const QByteArray& bytes, const QList<platform::PeerID>& toPeers)
{
    return m_Session->sendData(bytes, toPeers);
}

bool CPeerConnectivityBase::sendDataToAll(const QByteArray& bytes)
{
    return m_Session->sendData(bytes, usePeers);
}

bool CPeerConnectivityBase::sendOneFile(const QString& filePath, const QString& basePath, const QString& newFolderName,
                                        const QList<platform::PeerID>& toPeers)
{
    // The path below the base folder ("/a/b.txt"), else the file's name.
    const QString base = basePath.endsWith(QLatin1Char('/')) ? basePath.chopped(1) : basePath;
    // The slash added to the base keeps "/docs2/a.txt" from counting as below "/docs". For
    // "/docs/trip/a.txt" with base "/docs/" the result is "/trip/a.txt"; with an unrelated base it
    // is "/a.txt".
    const QString subPath = !base.isEmpty() && filePath.startsWith(base + QLatin1Char('/'))
        ? filePath.mid(base.size())
        : QLatin1Char('/') + QFileInfo(filePath).fileName();
    // The path starts with a slash, so newFolderName "New" gives "New/trip/a.txt". An empty folder
    // name would leave the slash in front, a form that peerNameIsPlain refuses on the receiving
    // side.
    const QString name = newFolderName + subPath;
    QPointer<CPeerConnectivityBase> self(this);
    for (const platform::PeerID& peer : toPeers) {
        // The record exists before the transfer starts, so the callback finds it as running and
        // brings the count down again.
        addOneSendFileData(subPath, filePath, COneFileObj::kInTrans, peer, nullptr);
        platform::PeerProgress* progress = m_Session->sendResourceAtURL(
            filePath, name, peer, [self, subPath, filePath, peer](const QString& error) {
                // The callback can come after this object is gone; self is then null and nothing
                // may be touched.
                if (!self)
                    return;
                const bool ok = error.isEmpty();
                self->addOneSendFileData(subPath, filePath, ok ? COneFileObj::kFinished : COneFileObj::kFailed, peer,
                                         nullptr);
                CNotifyController::notify(peerText(ok ? "sendFileSuccess" : "sendFileFail").arg(subPath, peer.displayName));
            });
        // If the callback has already run, the record is finished or failed and must not get a
        // progress pointer again. The record is looked up anew because callbacks can change the
        // lists.
        if (COneFileObj* obj = getOnePeerSendData(peer).getOneFileObj(subPath); obj && obj->state == COneFileObj::kInTrans)
            obj->progress = progress;
    }
    return true;
}

// Creates or updates the record that key names for this peer. The counter moves only when a record
// enters or leaves kInTrans: a finished file sent again raises it by one, a second kInTrans report
// leaves it alone, and finished or failed lowers it by one, not below zero. A record first seen in
// an ended state does not count.
void CPeerConnectivityBase::addRecord(QList<COnePeerDatas>& all, int& counter, const QString& key,
                                      const QString& fullPath, int state, const platform::PeerID& peer,
                                      platform::PeerProgress* progress)
{
    COnePeerDatas& datas = peerDatas(all, peer);
    QString notice;
    if (COneFileObj* obj = datas.getOneFileObj(key)) {
        const bool wasRunning = obj->state == COneFileObj::kInTrans;
        const bool running = state == COneFileObj::kInTrans;
        if (wasRunning && !running)
            counter = qMax(0, counter - 1);
        else if (!wasRunning && running)
            ++counter;
        obj->state = state;
        obj->progress = progress;
        // An empty path keeps the stored one, so a report without a path does not wipe what is
        // known.
        if (!fullPath.isEmpty())
            obj->sFullPath = fullPath;
        notice = QStringLiteral("FileTransStateChange");
    } else {
        datas.addOneFileObj(COneFileObj::createOneFileObj(key, fullPath, state, progress));
        if (state == COneFileObj::kInTrans)
            ++counter;
        notice = QStringLiteral("FileTransFileChange");
    }
    // The idle timer is settled before the post, so observers already see the new record, count
    // and timer state.
    checkScreenLight();
    platform::NotificationCenter::defaultCenter().post(notice);
}

void CPeerConnectivityBase::addOneSendFileData(const QString& subPath, const QString& fullPath, int state,
                                               const platform::PeerID& peerId, platform::PeerProgress* progress)
{
    addRecord(m_SendDatas, InSendDataNum, subPath, fullPath, state, peerId, progress);
}

void CPeerConnectivityBase::addOneReceiveFileData(const QString& name, const QString& fullPath, int state,
                                                  const platform::PeerID& peerId, platform::PeerProgress* progress)
{
    addRecord(m_ReceiveDatas, InReceiveDataNum, name, fullPath, state, peerId, progress);
}

void CPeerConnectivityBase::checkScreenLight()
{
    platform::IdleTimer* timer = platform::IdleTimer::current();
    // One running transfer in either direction is enough to keep the screen awake; normal idling
    // returns when both counts reach zero.
    const bool busy = InSendDataNum > 0 || InReceiveDataNum > 0;
    if (timer && timer->isIdleTimerDisabled() != busy)
        timer->setIdleTimerDisabled(busy);
}

void CPeerConnectivityBase::didReceiveDataFromPeer(const QByteArray&, const platform::PeerID&)
{
}

void CPeerConnectivityBase::didStartReceivingResource(const QString& name, const platform::PeerID& peer,
                                                      platform::PeerProgress* progress)
{
    // The final path is not known yet, so the record starts with an empty one and
    // didFinishReceivingResource fills it in under the same name.
    addOneReceiveFileData(name, QString(), COneFileObj::kInTrans, peer, progress);
}

void CPeerConnectivityBase::didFinishReceivingResource(const QString& name, const platform::PeerID& peer,
                                                       const QString& localPath, const QString& error)
{
    addOneReceiveFileData(name, localPath, error.isEmpty() ? COneFileObj::kFinished : COneFileObj::kFailed, peer,
                          nullptr);
}

QString CPeerConnectivityBase::receiveTarget(const QString& name, qint64 size, QString* error)
{
    // The other-files folder, and inside it only real folders: a name that
    // climbs out, is absolute or passes through a link is refused.
    const QString root = QFileInfo(CFunction::getSaveOtherFilesPath()).canonicalFilePath();
    if (root.isEmpty() || !peerNameIsPlain(name)) {
        *error = QStringLiteral("refused name: %1").arg(name);
        return {};
    }
    const QStorageInfo storage(root);
    // One mebibyte is kept free: with 5 MiB available, a file of up to 4 MiB is accepted. When the
    // volume cannot report its space, the check is skipped.
    if (storage.isValid() && storage.bytesAvailable() >= 0 && size > storage.bytesAvailable() - 1024 * 1024) {
        *error = QStringLiteral("no room for %1").arg(name);
        return {};
    }
    const QStringList parts = name.split(QLatin1Char('/'));
    // The next start would remove an entry of a partial file's name.
    for (const QString& part : parts) {
        if (platform::PartialFile::isReservedName(part)) {
            *error = peerText("fileNameReserved");
            return {};
        }
    }
    QString dir = root;
    // Walks the folders and leaves out the last part, the file: "Trip/day1/a.txt" visits "Trip"
    // and "Trip/day1", creating what is absent. Each level is checked before the next is built on
    // it.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString next = dir + QLatin1Char('/') + parts[i];
        const QFileInfo info(next);
        if (info.isSymLink() || (info.exists() && !info.isDir()) || (!info.exists() && !QDir().mkdir(next))) {
            *error = QStringLiteral("refused name: %1").arg(name);
            return {};
        }
        dir = next;
    }
    // Checks the finished folder once more in resolved form. The slash after root keeps a sibling
    // such as "/files2" from passing as inside "/files".
    const QString canonicalDir = QFileInfo(dir).canonicalFilePath();
    if (canonicalDir != root && !canonicalDir.startsWith(root + QLatin1Char('/'))) {
        *error = QStringLiteral("refused name: %1").arg(name);
        return {};
    }
    return canonicalDir + QLatin1Char('/') + parts.last();
}
