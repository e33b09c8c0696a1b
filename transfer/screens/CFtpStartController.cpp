/*
 * Ties the life of file servers to that of a screen. The factories start the servers before they
 * hand the screen out, so viewDidLoad can show the address or the error that came of it. Closing
 * calls the virtual stopAllServers, and the destructors do the same for a screen that was not
 * closed; m_ServersStarted keeps them from stopping a second time. The publishing screen reuses
 * the whole view, swaps the servers and then hides what it does not need. Each class keeps a weak
 * pointer to its latest screen, emptied on stop.
 */
#include "transfer/screens/CFtpStartController.h"

#include "appearance/CCreateButton.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/IdleTimer.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "transfer/engine/CUseFtpServer.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

QString ftpScreenText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// The QPointer turns null by itself when the screen is destroyed, so the getter cannot return a
// dangling pointer even if nobody emptied the slot.
QPointer<CFtpStartController>& ftpScreenSlot()
{
    static QPointer<CFtpStartController> slot;
    return slot;
}

QPointer<CPubHttpStartController>& pubScreenSlot()
{
    static QPointer<CPubHttpStartController> slot;
    return slot;
}

} // namespace

// ---- the Wi-Fi transfer screen ----------------------------------------------------

CFtpStartController* CFtpStartController::createFtpStateController(bool isShowFileSys, const QString& andPath)
{
    auto* screen = new CFtpStartController(CFunction::changeNibName(QStringLiteral("CFtpController")));
    screen->startAllServers(andPath);
    // Has to be set before the view loads, because viewDidLoad reads it once to decide whether the
    // file system button is added.
    screen->m_ShowFileSys = isShowFileSys;
    ftpScreenSlot() = screen;
    return screen;
}

CFtpStartController* CFtpStartController::getFtpStartController()
{
    return ftpScreenSlot().data();
}

CFtpStartController::CFtpStartController(const QString& nibName, QObject* parent)
    : CBaseViewControllerForAdShow(nibName, parent)
{
}

// When a publishing screen is destroyed, its own destructor has run first and cleared
// m_ServersStarted, so the transfer servers are not stopped on its behalf. The call names the
// class because a derived override can no longer be reached from here.
CFtpStartController::~CFtpStartController()
{
    platform::IdleTimer::current()->setIdleTimerDisabled(false);
    if (m_ServersStarted)
        CFtpStartController::stopAllServers();
}

void CFtpStartController::startAllServers(const QString& path)
{
    m_Path = path;
    // Set whatever the two starts below bring, so that a stop still follows when only one of the
    // servers came up.
    m_ServersStarted = true;
    CUseFtpServer::startFtpServer(path);
    CUseHttpServer::startHttpServer(this, path);
}

void CFtpStartController::stopAllServers()
{
    // Only the screen that holds the slot empties it: if a newer screen has taken it, stopping the
    // older one leaves the newer one to be found.
    if (ftpScreenSlot() == this)
        ftpScreenSlot() = nullptr;
    m_ServersStarted = false;
    CUseFtpServer::stopFtpServer();
    CUseHttpServer::stopHttpServer();
}

QString CFtpStartController::ftpAddressText() const
{
    // A port that could not be opened is told instead of an address nobody answers at.
    if (!CUseFtpServer::isRunning() && !CUseFtpServer::lastError().isEmpty())
        return CUseFtpServer::lastError();
    return CUseFtpServer::getLinkAddr();
}

QString CFtpStartController::httpAddressText() const
{
    return CUseHttpServer::getLinkAddrOrError(CUseHttpServer::Kind::Transfer);
}

// Builds the widgets without their texts, which viewDidLoad fills in. makeLabel adds to the layout
// at once, so the order of the calls is the order on screen from top to bottom.
void CFtpStartController::loadView()
{
    CBaseViewControllerForAdShow::loadView();
    m_Panel = new QWidget(m_ContentViewForAllInterface());
    m_Panel->setObjectName(QStringLiteral("FtpPanel"));
    auto* layout = new QVBoxLayout(m_Panel);
    layout->setContentsMargins(20, 24, 20, 20);
    layout->setSpacing(10);
    auto makeLabel = [this, layout](const char* name, int lines) {
        auto* label = new platform::Label(m_Panel);
        label->setObjectName(QString::fromLatin1(name));
        label->setNumberOfLines(lines);
        layout->addWidget(label);
        return label;
    };
    m_OperationNote = makeLabel("m_OperationNoteLabel", 0);
    m_UrlNote = makeLabel("m_UrlNoteLabel", 1);
    // The FTP login, under the address it guards.
    m_LoginRow = new QWidget(m_Panel);
    auto* loginLayout = new QHBoxLayout(m_LoginRow);
    loginLayout->setContentsMargins(0, 0, 0, 0);
    loginLayout->setSpacing(10);
    m_LoginNote = new platform::Label(m_LoginRow);
    m_LoginNote->setObjectName(QStringLiteral("m_FtpLoginLabel"));
    m_LoginNote->setNumberOfLines(0);
    loginLayout->addWidget(m_LoginNote, 1);
    // The button's callback holds the screen weakly and does nothing once it is gone.
    QPointer<CFtpStartController> self(this);
    m_LoginButton = CCreateButton::createOneMenuButton(QRect(0, 0, 90, 34), ftpScreenText("ftpLoginChange"),
                                                       [self] {
                                                           if (self)
                                                               self->showLoginEditor();
                                                       },
                                                       m_LoginRow);
    m_LoginButton->setObjectName(QStringLiteral("m_FtpLoginButton"));
    m_LoginButton->setMinimumSize(90, 34);
    loginLayout->addWidget(m_LoginButton, 0, Qt::AlignVCenter);
    layout->addWidget(m_LoginRow);
    layout->addSpacing(14);
    m_HttpOperationNote = makeLabel("m_HttpOperationNoteLabel", 0);
    m_HttpUrlNote = makeLabel("m_HttpUrlNoteLabel", 1);
    layout->addSpacing(14);
    m_FileName = makeLabel("m_FileNameLabel", 1);
    m_Progress = new QProgressBar(m_Panel);
    m_Progress->setObjectName(QStringLiteral("m_ProgressView"));
    // The bar counts in thousandths; changeProcessBarValue scales to the same 1000, so the two
    // must change together.
    m_Progress->setRange(0, 1000);
    m_Progress->setTextVisible(false);
    m_Progress->setFixedHeight(6);
    layout->addWidget(m_Progress);
    m_FileSize = makeLabel("m_FileSizeLabel", 1);
    layout->addStretch(1);
}

void CFtpStartController::viewDidLoad()
{
    CBaseViewControllerForAdShow::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(ftpScreenText("computeToManation"), m_NavigationItem());
    CSkinManager::changeAllNormalTextLabel(m_OperationNote, ftpScreenText("ftpNotifyStr"));
    CSkinManager::changeAllNormalTextLabel(m_UrlNote, ftpAddressText());
    CSkinManager::changeAllNormalTextLabel(m_HttpOperationNote, ftpScreenText("httpNotifyStr"));
    // Both address texts come from virtual methods, which is how the publishing screen gets its
    // own address into this label. They are read once, here, so the servers must have been asked
    // to start before the view loads.
    CSkinManager::changeAllNormalTextLabel(m_HttpUrlNote, httpAddressText());
    CSkinManager::changeNormalLabelText(m_FileName);
    CSkinManager::changeNormalLabelText(m_FileSize);
    CSkinManager::changeNormalLabelText(m_LoginNote);
    refreshLoginText();
    // The addresses stand out: they are what the user types on the computer.
    for (platform::Label* address : {m_UrlNote, m_HttpUrlNote}) {
        // The font is read after the skin calls above, so the factor applies to whatever size they
        // left: 10 points become 14.
        QFont font = address->font();
        font.setPointSizeF(font.pointSizeF() * 1.4);
        font.setBold(true);
        address->setFont(font);
        address->setAdjustsFontSizeToFitWidth(true);
        address->setMinimumScaleFactor(0.5);
    }
    QPointer<CFtpStartController> self(this);
    m_NavigationItem()->setLeftBarButtonItem(CReInterface::createNormalBackBorderButtonItem(
        [self] {
            if (self)
                self->gotoBack();
        },
        ftpScreenText("close")));
    if (m_ShowFileSys)
        m_NavigationItem()->setRightBarButtonItem(
            CReInterface::createBarBorderButtonItemNormalSize(ftpScreenText("fileSys"), [self] {
                if (self)
                    self->showFileSys();
            }));
    // The screen does not dim or lock while files may travel.
    platform::IdleTimer::current()->setIdleTimerDisabled(true);
    m_Progress->setValue(0);
    m_Progress->hide();
    m_FileName->setText(QString());
    countSpaceValue();
}

void CFtpStartController::viewWillLayoutSubviews()
{
    CBaseViewControllerForAdShow::viewWillLayoutSubviews();
    const QWidget* content = m_ContentViewForAllInterface();
    // Centred in a readable width on a wide screen.
    const int width = qMin(content->width(), 640);
    // A content view 1000 wide gives a panel 640 wide at x = 180; one 400 wide is filled from x =
    // 0.
    m_Panel->setGeometry((content->width() - width) / 2, 0, width, content->height());
}

// stopAllServers is virtual, so closing the publishing screen stops the publishing server and not
// the transfer ones. It also clears m_ServersStarted, and the destructor then leaves the servers
// alone.
void CFtpStartController::gotoBackDoSomething()
{
    CBaseViewControllerForAdShow::gotoBackDoSomething();
    platform::IdleTimer::current()->setIdleTimerDisabled(false);
    stopAllServers();
}

void CFtpStartController::countSpaceValue()
{
    m_FileSize->setText(QStringLiteral("%1:%2").arg(
        ftpScreenText("spaceSize"), CFunction::getDiskSpaceStr(CFunction::getTotalDiskSpaceInBytes())));
}

void CFtpStartController::showFileSys()
{
    CUseOpForPubFuncs::showFileSystem(CFunction::getSaveOtherFilesPath(), true, true, this);
}

// Reaching the total is the sign that the upload ended: the bar and the name go away and the space
// line is read again. An empty file, 0 of 0, takes this path too. Otherwise the share is scaled to
// the range of the bar: 300 of 1200 gives 250.
void CFtpStartController::changeProcessBarValue(float received, float andTotalSize, const QString& andName)
{
    if (received >= andTotalSize) {
        m_Progress->hide();
        m_FileName->setText(QString());
        countSpaceValue();
        return;
    }
    // isHidden() looks at the bar's own flag and not at whether its window is on screen.
    if (m_Progress->isHidden())
        m_Progress->show();
    m_Progress->setValue(andTotalSize > 0 ? int(1000.0 * received / andTotalSize) : 0);
    m_FileName->setText(QStringLiteral("%1(%2/%3)").arg(andName, CFunction::getDiskSpaceStr(received),
                                                       CFunction::getDiskSpaceStr(andTotalSize)));
}

// Reads the login from the server each time and keeps no copy. There are three cases: no login, a
// password with an empty user name, and a named user, who is shown by name. hasLogin() is asked
// first because an empty user name alone would not tell the first two apart. Before loadView there
// is no label, and the call does nothing.
void CFtpStartController::refreshLoginText()
{
    if (!m_LoginNote)
        return;
    const QString who = !CUseFtpServer::hasLogin() ? ftpScreenText("ftpLoginAnonymous")
                        : CUseFtpServer::loginUser().isEmpty() ? ftpScreenText("ftpLoginPasswordOnly")
                                                                : CUseFtpServer::loginUser();
    m_LoginNote->setText(ftpScreenText("ftpLogin").arg(who));
}

// Presents the editor and returns it at once; the login changes later, in the callbacks of the
// buttons. Cancel has no callback, so it leaves the login as it was.
platform::AlertController* CFtpStartController::showLoginEditor()
{
    using platform::AlertController;
    auto* alert = new AlertController(ftpScreenText("ftpLoginSet"), ftpScreenText("ftpLoginNote"));
    const QString user = CUseFtpServer::loginUser();
    alert->addTextField([user](QLineEdit* field) {
        field->setPlaceholderText(ftpScreenText("loginAccount"));
        field->setText(user);
    });
    // The password is never shown: it is not kept, only its salted hash.
    alert->addTextField([](QLineEdit* field) {
        field->setPlaceholderText(ftpScreenText("loginPassword"));
        field->setEchoMode(QLineEdit::Password);
    });
    QPointer<CFtpStartController> self(this);
    QPointer<AlertController> guard(alert);
    alert->addAction(ftpScreenText("cancel"), AlertController::ActionStyle::Cancel);
    alert->addAction(ftpScreenText("ftpLoginClear"), AlertController::ActionStyle::Destructive, [self] {
        // Two empty strings clear the login. The row is then read back from the server, so it
        // shows what is really in force.
        CUseFtpServer::setLogin({}, {});
        if (self)
            self->refreshLoginText();
    });
    // The fields are taken by position, account first and password second, so the order of the
    // addTextField calls above matters. The account is trimmed but the password is not, since
    // spaces may belong to it. Storing does not depend on the screen; only refreshing the row
    // does. The alert is held weakly, so its own action does not keep a bare pointer to it.
    alert->addAction(ftpScreenText("save"), AlertController::ActionStyle::Default, [self, guard] {
        if (!guard)
            return;
        const QList<QLineEdit*> fields = guard->textFields();
        if (fields.size() == 2)
            CUseFtpServer::setLogin(fields[0]->text().trimmed(), fields[1]->text());
        if (self)
            self->refreshLoginText();
    });
    presentViewController(alert, true);
    return alert;
}

// A state that arrives before the view is loaded is dropped, and m_NowFtpState() goes on giving
// the earlier value, 1 at first.
void CFtpStartController::changeOperationState(int state)
{
    if (isViewLoaded())
        m_State = state;
}

// ---- the publishing screen --------------------------------------------------------

CPubHttpStartController* CPubHttpStartController::createPubHttpStateController(bool isShowFileSys,
                                                                              const QString& andPath)
{
    auto* screen = new CPubHttpStartController(CFunction::changeNibName(QStringLiteral("CFtpController")));
    // The object is fully constructed by now, so the virtual call would reach the publishing
    // override even through a base pointer; from the base constructor it would start the transfer
    // servers.
    screen->startAllServers(andPath);
    screen->setM_IsShowFileSys(isShowFileSys);
    pubScreenSlot() = screen;
    return screen;
}

CPubHttpStartController* CPubHttpStartController::getPubHttpStartController()
{
    return pubScreenSlot().data();
}

CPubHttpStartController::CPubHttpStartController(const QString& nibName, QObject* parent)
    : CFtpStartController(nibName, parent)
{
}

// The stop has to happen here: once this destructor is done, the base one would call the transfer
// version. Clearing the flag in stopAllServers makes the base skip that step, while it still gives
// the idle timer back.
CPubHttpStartController::~CPubHttpStartController()
{
    if (m_ServersStarted)
        stopAllServers();
}

// Leaves out the base version on purpose of scope: that one would bring up the FTP server and the
// transfer server as well.
void CPubHttpStartController::startAllServers(const QString& path)
{
    m_ServersStarted = true;
    CUseHttpServer::startHttpServerForDis(this, path);
}

void CPubHttpStartController::stopAllServers()
{
    if (pubScreenSlot() == this)
        pubScreenSlot() = nullptr;
    m_ServersStarted = false;
    CUseHttpServer::stopHttpServerForDis();
}

QString CPubHttpStartController::httpAddressText() const
{
    return CUseHttpServer::getLinkAddrOrError(CUseHttpServer::Kind::Publishing);
}

void CPubHttpStartController::viewDidLoad()
{
    CFtpStartController::viewDidLoad();
    // Comes after the base call, which has set the transfer title and would otherwise overwrite
    // this one.
    CReInterface::changeNavigationBarTitleNormal(ftpScreenText("publish"), m_NavigationItem());
    m_OperationNoteLabel()->hide();
    m_UrlNoteLabel()->hide();
    // The label's parent is the login row, so the button that opens the login editor disappears
    // together with the text.
    m_FtpLoginLabel()->parentWidget()->hide();
    m_FileSizeLabel()->hide();
}
