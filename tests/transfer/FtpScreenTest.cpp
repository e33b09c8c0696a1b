// The Wi-Fi transfer and publishing screens: their servers start with the
// screen on the shown folder and stop when it closes.
#include "files/screens/GIAccordionViewController.h"
#include "app/CAppScreens.h"
#include "app/TarnvelAppDelegate.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CHardWare.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/IdleTimer.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/core/Descriptors.h"
#include "platform/core/HttpServer.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PlatformPaths.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tests/transfer/FtpTestClient.h"
#include "transfer/screens/CFtpStartController.h"
#include "transfer/engine/CFtpUseServer.h"
#include "transfer/engine/CUseFtpServer.h"
#include "transfer/screens/CUseHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QAbstractButton>
#include <QScrollArea>
#include <QProgressBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QEventLoop>
#include <QProcess>

#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Runs the FTP, HTTP and publishing screens against real servers on the loopback address, and
// checks both what the labels say and what a client gets over the network. The fixture gives each
// test a window, a folder holding shared.txt and servers on free ports. A test opens a screen
// through CUseOpForPubFuncs, finds it with presented(), reads the ports from the running servers
// and then connects to them. The servers, listen settings, login, language and resource path are
// process-wide, so what a test changes has to be put back by TearDown or by the test itself. The
// flood tests at the end put the same servers under a low descriptor limit and through an app
// quit.
class FtpScreen : public ::testing::TestWithParam<platform::Device::Idiom> {
protected:
    // The listen settings have to be in place before a screen opens, because opening the screen is
    // what starts the servers. The window comes after registerAll(), so that the screens are
    // registered by the time a test presents one.
    void SetUp() override
    {
        // Port 0 lets the system pick a free port, so runs do not collide with each other or with
        // a port already taken. The tests therefore ask listeningPort() for the real number
        // instead of assuming one.
        CUseFtpServer::setListenForTesting(QStringLiteral("127.0.0.1"), 0);
        // The replacement calls the answer at once, so the reply to a wrong password arrives
        // without the usual wait.
        CUseFtpServer::setFailedLoginWaitForTesting([](QObject*, std::function<void()> answer) { answer(); });
        CUseHttpServer::setListenForTesting(QStringLiteral("127.0.0.1"), 0);
        auto timer = std::make_unique<platform::RecordingIdleTimer>();
        // The raw pointer is taken before ownership moves to install(), since the tests still need
        // to read the recorded state afterwards.
        idle = timer.get();
        platform::IdleTimer::install(std::move(timer));
        CAppScreens::registerAll();
        window = std::make_unique<testsupport::ScreenWindow>(GetParam());
        ASSERT_TRUE(testsupport::writeFile(dir.path() + QStringLiteral("/shared.txt"), "shared"));
    }
    // The window goes first, and its screens with it, while the servers they refer to are still
    // there. The explicit stops then cover tests that end with a screen open. The stored login and
    // the language are not reset here, so a test that changes them must restore them.
    void TearDown() override
    {
        window.reset();
        CUseFtpServer::stopFtpServer();
        CUseHttpServer::stopHttpServer();
        CUseHttpServer::stopHttpServerForDis();
        platform::IdleTimer::install(nullptr);
        CUseFtpServer::setListenForTesting({}, CUseFtpServer::kFtpPort);
        CUseFtpServer::setFailedLoginWaitForTesting({});
        CUseHttpServer::setListenForTesting({}, CUseHttpServer::kHttpPort);
    }
    // Waits until the controller presented by the root is a Screen with a loaded, visible view.
    // The cast gives null while nothing or another type is presented, which callers catch with
    // ASSERT_TRUE. It looks at the root only, so a screen presented by another screen has to be
    // found separately.
    template <typename Screen>
    Screen* presented()
    {
        Screen* screen = nullptr;
        testsupport::waitFor([&] {
            screen = dynamic_cast<Screen*>(window->root->presentedViewController());
            return screen && screen->isViewLoaded() && screen->view()->isVisible();
        });
        return screen;
    }
    static QString address(const char* scheme, quint16 port)
    {
        const QString ip = CHardWare::getWifilIpAddressStr();
        return ip.isEmpty() ? testsupport::text("noNet") : QStringLiteral("%1://%2:%3").arg(QLatin1String(scheme), ip).arg(port);
    }
    // Asks for the root page with curl, discards the body and prints only the status code, so the
    // output can be compared as a whole. A refused connection prints 000, which makes the result
    // false, and the tests use that to see that a server has stopped.
    static bool httpAnswers(quint16 port)
    {
        const testsupport::ProcessResult r = testsupport::run(
            QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                     QStringLiteral("-w"), QStringLiteral("%{http_code}"),
                                     QStringLiteral("http://127.0.0.1:%1/").arg(port)});
        return r.out == "200";
    }

    // GoogleTest builds a new fixture for each test, so each one starts with its own empty folder,
    // which is removed together with the fixture.
    QTemporaryDir dir;
    // Not owned: the installed timer belongs to platform::IdleTimer, and the pointer must not be
    // used once TearDown has installed nullptr.
    platform::RecordingIdleTimer* idle = nullptr;
    std::unique_ptr<testsupport::ScreenWindow> window;
};

} // namespace

TEST_P(FtpScreen, ServesTheFolderWhileOpenAndStopsOnClose)
{
    CUseOpForPubFuncs::startFtpHttpController(false, dir.path(), window->root);
    CFtpStartController* screen = presented<CFtpStartController>();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(CUseFtpServer::isRunning());
    const CUseHttpServer* http = CUseHttpServer::instance(CUseHttpServer::Kind::Transfer);
    ASSERT_TRUE(http && http->isRunning());
    // Both ports are copied now because they are needed after the screen has closed, when there is
    // no running server left to ask.
    const quint16 ftpPort = CUseFtpServer::listeningPort();
    const quint16 httpPort = http->listeningPort();
    EXPECT_EQ(screen->m_UrlNoteLabel()->text(), address("ftp", ftpPort));
    EXPECT_EQ(screen->m_HttpUrlNoteLabel()->text(), address("http", httpPort));
    EXPECT_EQ(screen->m_OperationNoteLabel()->text(), testsupport::text("ftpNotifyStr"));
    // Only the start is compared, since the free space that follows differs from one machine to
    // the next.
    EXPECT_TRUE(screen->m_FileSizeLabel()->text().startsWith(testsupport::text("spaceSize") + QLatin1Char(':')));
    EXPECT_TRUE(idle->isIdleTimerDisabled());
    // The first argument of startFtpHttpController decides this: it is false here, while
    // APortInUseIsShownAndTheOtherServerStillRuns passes true and expects the button.
    EXPECT_FALSE(screen->m_NavigationItem()->rightBarButtonItem()); // no received-files button

    // Both servers serve the folder.
    {
        // The name and password are arbitrary, which works only while no login is stored. The
        // block destroys the client before the screen is closed further down.
        auto client = std::make_unique<FtpTestClient>(ftpPort);
        client->command(QStringLiteral("USER a"));
        client->command(QStringLiteral("PASS b"));
        EXPECT_EQ(client->fetch(QStringLiteral("RETR shared.txt")), QByteArray("shared"));
    }
    EXPECT_TRUE(httpAnswers(httpPort));

    // An upload's progress reaches the screen, and its end hides the bar.
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("uploadfileprogress"), {{QStringLiteral("object"), QVariantList{512.0, 2048.0, QStringLiteral("a.txt")}}});
    // The posted list holds the bytes done, the total and the file name. 512 of 2048 is a quarter,
    // and the bar is expected to read 250, so it counts in thousandths.
    ASSERT_TRUE(testsupport::waitFor([&] { return screen->m_ProgressView()->isVisible(); }));
    EXPECT_EQ(screen->m_ProgressView()->value(), 250);
    EXPECT_TRUE(screen->m_FileNameLabel()->text().startsWith(QStringLiteral("a.txt(")));
    window->shot(GetParam() == platform::Device::Idiom::Pad ? QStringLiteral("ftp-screen-pad")
                                                             : QStringLiteral("ftp-screen-phone"));
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("uploadfileprogress"), {{QStringLiteral("object"), QVariantList{2048.0, 2048.0, QStringLiteral("a.txt")}}});
    // With 2048 of 2048 bytes done the upload counts as finished: the bar hides and the file name
    // is cleared, without a separate message for the end.
    ASSERT_TRUE(testsupport::waitFor([&] { return screen->m_ProgressView()->isHidden(); }));
    EXPECT_TRUE(screen->m_FileNameLabel()->text().isEmpty());

    screen->gotoBack();
    // Only the FTP server is waited for. The HTTP instance is checked right after without a wait,
    // so it must already be gone by the time FTP reads as stopped. The two connection attempts
    // then confirm on the network what the state flags say.
    EXPECT_TRUE(testsupport::waitFor([] { return !CUseFtpServer::isRunning(); }));
    EXPECT_FALSE(CUseHttpServer::instance(CUseHttpServer::Kind::Transfer));
    EXPECT_FALSE(idle->isIdleTimerDisabled());
    EXPECT_FALSE(FtpTestClient(ftpPort).isConnected());
    EXPECT_FALSE(httpAnswers(httpPort));
}

// The FTP login is set on the screen, stored, and asked at once.
TEST_P(FtpScreen, TheLoginIsSetOnTheScreen)
{
    // Starts from the anonymous state, whatever login was stored before.
    CUseFtpServer::setLogin({}, {});
    // Language 2 is English and 1 is Chinese. The order matters: the first pass stores the login
    // through the editor, and the second opens a new screen that must show it without any input.
    for (int language : {2, 1}) {
        CGlobals::getGlobals()->setLanguageType(language, true);
        CUseOpForPubFuncs::startFtpHttpController(false, dir.path(), window->root);
        CFtpStartController* screen = presented<CFtpStartController>();
        ASSERT_TRUE(screen);
        const bool first = language == 2;
        EXPECT_EQ(screen->m_FtpLoginLabel()->text(),
                  testsupport::text("ftpLogin").arg(first ? testsupport::text("ftpLoginAnonymous") : QStringLiteral("me")));
        EXPECT_TRUE(screen->m_FtpLoginButton()->isVisible());
        if (first) {
            screen->m_FtpLoginButton()->click();
            platform::AlertController* alert = nullptr;
            // The editor is recognised by its two text fields, the user name first and the
            // password second. The assignment inside the condition keeps the alert for the lines
            // below.
            ASSERT_TRUE(testsupport::waitFor([&] { return (alert = platform::AlertController::topAlert()) && alert->textFields().size() == 2; }));
            alert->textFields()[0]->setText(QStringLiteral("me"));
            alert->textFields()[1]->setText(QStringLiteral("pw"));
            window->shot(QStringLiteral("ftp-login-editor-%1").arg(GetParam() == platform::Device::Idiom::Pad ? "pad" : "phone"));
            alert->pressAction(alert->indexOfAction(testsupport::text("save")));
            ASSERT_TRUE(testsupport::waitFor([&] { return CUseFtpServer::hasLogin(); }));
            EXPECT_EQ(screen->m_FtpLoginLabel()->text(), testsupport::text("ftpLogin").arg(QStringLiteral("me")));
            // The server has been running since before the login was saved, so these replies show
            // that the new login applies without a restart. After the wrong password USER is sent
            // again on the same connection, which must stay open after the 530 reply.
            FtpTestClient client(CUseFtpServer::listeningPort());
            EXPECT_EQ(client.command(QStringLiteral("USER me")), QStringLiteral("331 Password required for me"));
            EXPECT_EQ(client.command(QStringLiteral("PASS wrong")), QStringLiteral("530 Login incorrect."));
            EXPECT_EQ(client.command(QStringLiteral("USER me")), QStringLiteral("331 Password required for me"));
            EXPECT_EQ(client.command(QStringLiteral("PASS pw")), QStringLiteral("230 User me logged in."));
        }
        window->shot(QStringLiteral("ftp-login-%1-%2")
                         .arg(GetParam() == platform::Device::Idiom::Pad ? "pad" : "phone", first ? "en" : "zh"));
        screen->gotoBack();
        // The old screen has to be gone before the next pass, or presented() could find it instead
        // of the new one, as both have the same type.
        ASSERT_TRUE(testsupport::waitFor([&] { return !window->root->presentedViewController(); }));
    }
    // The stored login outlives the screen; clearing it makes the server anonymous.
    EXPECT_EQ(CUseFtpServer::loginUser(), QStringLiteral("me"));
    // TearDown leaves the login alone, and the tests that log in with arbitrary names need it
    // cleared.
    CUseFtpServer::setLogin({}, {});
    EXPECT_FALSE(CUseFtpServer::hasLogin());
    CGlobals::getGlobals()->setLanguageType(2, true);
}

// The file manager's Wi-Fi button serves the folder it shows.
TEST_P(FtpScreen, TheFileManagersWifiButtonServesItsFolder)
{
    CUseOpForPubFuncs::showFileSystem(dir.path(), true, true, window->root);
    GIAccordionViewController* files = presented<GIAccordionViewController>();
    ASSERT_TRUE(files);
    QScrollArea* bar = files->shownMenuView();
    ASSERT_TRUE(bar);
    // The toolbar buttons carry their image name as object name, so the button can be found
    // without depending on its position or the language.
    auto* wifi = bar->widget()->findChild<QAbstractButton*>(QStringLiteral("wifi.png"), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(wifi);
    wifi->click();
    CFtpStartController* screen = nullptr;
    // Here the file manager presents the screen, not the root, so presented() would not find it
    // and the same wait is done on the file manager.
    ASSERT_TRUE(testsupport::waitFor([&] {
        screen = dynamic_cast<CFtpStartController*>(files->presentedViewController());
        return screen && screen->isViewLoaded() && screen->view()->isVisible();
    }));
    ASSERT_TRUE(CUseFtpServer::isRunning());
    FtpTestClient client(CUseFtpServer::listeningPort());
    client.command(QStringLiteral("USER a"));
    client.command(QStringLiteral("PASS b"));
    EXPECT_EQ(client.fetch(QStringLiteral("RETR shared.txt")), QByteArray("shared"));
}

TEST_P(FtpScreen, APortInUseIsShownAndTheOtherServerStillRuns)
{
    // The holder takes a free port and keeps it for the whole test, and FTP is then told to use
    // that same port, so its listen must fail. HTTP stays on port 0 and is not affected.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    CUseFtpServer::setListenForTesting(QStringLiteral("127.0.0.1"), holder.serverPort());
    CUseOpForPubFuncs::startFtpHttpController(true, dir.path(), window->root);
    CFtpStartController* screen = presented<CFtpStartController>();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(CUseFtpServer::isRunning());
    EXPECT_EQ(screen->m_UrlNoteLabel()->text(), testsupport::text("portInUse").arg(holder.serverPort()));
    const CUseHttpServer* http = CUseHttpServer::instance(CUseHttpServer::Kind::Transfer);
    ASSERT_TRUE(http && http->isRunning());
    EXPECT_TRUE(httpAnswers(http->listeningPort()));
    EXPECT_TRUE(screen->m_NavigationItem()->rightBarButtonItem()); // the received-files button
    screen->gotoBack();
}

TEST_P(FtpScreen, ABrokenCommandTableIsShownAndTheOtherServerStillRuns)
{
    // The bundle as it is, but for the FTP command table.
    const QString resources = platform::PlatformPaths::resources();
    // Builds a copy of the resources from symbolic links. PubPathResources has to be a real folder
    // here, because linking it as a whole would bring the command table back; its entries are
    // linked one by one instead, leaving out ftp_commands.plist. The links use absolute paths,
    // since a relative one would be resolved from the temporary folder.
    QTemporaryDir bundle;
    const QString pub = bundle.path() + QStringLiteral("/PubPathResources");
    ASSERT_TRUE(QDir().mkpath(pub));
    for (const QFileInfo& entry : QDir(resources).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry.fileName() != QLatin1String("PubPathResources")) {
            ASSERT_TRUE(QFile::link(entry.absoluteFilePath(), bundle.path() + QLatin1Char('/') + entry.fileName()));
        }
    }
    for (const QFileInfo& entry : QDir(resources + QStringLiteral("/PubPathResources")).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry.fileName() != QLatin1String("ftp_commands.plist")) {
            ASSERT_TRUE(QFile::link(entry.absoluteFilePath(), pub + QLatin1Char('/') + entry.fileName()));
        }
    }
    // Must come before the screen opens, as the FTP start looks for its command table in these
    // resources.
    platform::PlatformPaths::setResources(bundle.path());
    for (int language : {2, 1}) {
        CGlobals::getGlobals()->setLanguageType(language, true);
        CUseOpForPubFuncs::startFtpHttpController(true, dir.path(), window->root);
        CFtpStartController* screen = presented<CFtpStartController>();
        ASSERT_TRUE(screen);
        EXPECT_FALSE(CUseFtpServer::isRunning());
        const QString notice = testsupport::text("ftpCommandTableBroken");
        // The fixed words make sure the notice exists in the language of this pass. Comparing the
        // label with text() alone would also pass if both gave the same wrong string.
        EXPECT_TRUE(notice.startsWith(language == 1 ? QStringLiteral("FTP 未启动") : QStringLiteral("FTP not started")));
        EXPECT_EQ(screen->m_UrlNoteLabel()->text(), notice);
        const CUseHttpServer* http = CUseHttpServer::instance(CUseHttpServer::Kind::Transfer);
        ASSERT_TRUE(http && http->isRunning());
        EXPECT_TRUE(httpAnswers(http->listeningPort()));
        window->shot(QStringLiteral("ftp-no-commands-%1-%2")
                         .arg(GetParam() == platform::Device::Idiom::Pad ? "pad" : "phone", language == 1 ? "zh" : "en"));
        screen->gotoBack();
        EXPECT_TRUE(testsupport::waitFor([] { return !CUseHttpServer::instance(CUseHttpServer::Kind::Transfer); }));
        ASSERT_TRUE(testsupport::waitFor([&] { return !window->root->presentedViewController(); }));
    }
    CGlobals::getGlobals()->setLanguageType(2, true);
    // The temporary bundle is deleted when the test returns, so the path must point at the real
    // resources again by then.
    platform::PlatformPaths::setResources(resources);
}

TEST_P(FtpScreen, PublishingRunsTheReadOnlyServerAlone)
{
    for (int language : {2, 1}) {
        CGlobals::getGlobals()->setLanguageType(language, true);
        CUseOpForPubFuncs::startPubHttpController(false, dir.path(), window->root);
        CPubHttpStartController* screen = presented<CPubHttpStartController>();
        ASSERT_TRUE(screen);
        EXPECT_FALSE(CUseFtpServer::isRunning());
        const CUseHttpServer* http = CUseHttpServer::instance(CUseHttpServer::Kind::Publishing);
        ASSERT_TRUE(http && http->isRunning());
        EXPECT_EQ(screen->m_HttpUrlNoteLabel()->text(), address("http", http->listeningPort()));
        EXPECT_TRUE(screen->m_UrlNoteLabel()->isHidden());
        EXPECT_TRUE(screen->m_FileSizeLabel()->isHidden());
        EXPECT_TRUE(httpAnswers(http->listeningPort()));
        window->shot(QStringLiteral("publish-%1-%2")
                         .arg(GetParam() == platform::Device::Idiom::Pad ? "pad" : "phone", language == 1 ? "zh" : "en"));
        // Copied before closing, because http points at the instance that goes away with the
        // screen.
        const quint16 port = http->listeningPort();
        screen->gotoBack();
        EXPECT_TRUE(testsupport::waitFor([] { return !CUseHttpServer::instance(CUseHttpServer::Kind::Publishing); }));
        EXPECT_FALSE(httpAnswers(port));
        ASSERT_TRUE(testsupport::waitFor([&] { return !window->root->presentedViewController(); }));
    }
    CGlobals::getGlobals()->setLanguageType(2, true);
}

namespace {

// Once told "go", connects `count` clients to each of two ports (an FTP and
// an HTTP one), in waves no larger than a listener's queue; each sends a
// command or asks for the page (a client admitted by a SYN cookie is seen
// only then). Each wave waits until the servers have greeted, answered or
// closed each of its clients; then says how many of each, and how many
// were left waiting.
const char* const kFloodScript = R"(import select, socket, sys, time
ftp, http, count = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
sys.stdin.readline()
print('open', flush=True)
held, pending = [], {}
served = {ftp: 0, http: 0}
closed = 0
deadline = time.monotonic() + 25
while len(held) < 2 * count and time.monotonic() < deadline:
    wave = {}
    for port in (ftp, http):
        for i in range(16):
            s = socket.socket()
            s.setblocking(False)
            s.connect_ex(('127.0.0.1', port))
            held.append(s)
            wave[s] = port
    quiet = list(wave)
    while wave and time.monotonic() < deadline:
        readable, writable, _ = select.select(list(wave), quiet, [], 0.5)
        for s in writable:
            quiet.remove(s)
            try:
                s.send(b'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n' if wave[s] == http else b'NOOP\r\n')
            except OSError:
                pass
        for s in readable:
            port = wave.pop(s)
            if s in quiet:
                quiet.remove(s)
            try:
                data = s.recv(64)
            except OSError:
                data = b''
            if data and not data.startswith((b'421 ', b'HTTP/1.1 503 ')):
                served[port] += 1
            else:
                closed += 1
    pending.update(wave)
print('settled', served[ftp], served[http], closed, len(pending) + 2 * count - len(held), flush=True)
sys.stdin.readline()
for s in held:
    s.close()
print('closed', flush=True)
sys.stdin.readline()
)";

// Every descriptor the limit allows is taken.
bool descriptorsExhausted()
{
    // The probe closes its descriptor at once, so it does not use up what it measures. Only
    // EMFILE, the limit of this process, counts as exhausted; a failure for another reason gives
    // false.
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EMFILE;
}

// A thread with an event loop of its own starts and ends.
bool threadWithEventLoopRuns()
{
    // The event loop is the point of the test thread: on Unix, Qt needs a descriptor of its own to
    // wake a loop, so a thread that runs one fails when none are left. The flag is set after the
    // loop has ended, and the wait is bounded, so both a loop that hangs and one that does not run
    // give false.
    std::atomic<bool> ran{false};
    std::unique_ptr<QThread> thread(QThread::create([&ran] {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        ran = true;
    }));
    thread->start();
    return thread->wait(testsupport::kHangGuardMs) && ran;
}

// A suite of its own, so that its tests can be instantiated for the Pad alone instead of running
// once for each idiom.
class FtpScreenFlood : public FtpScreen {};

} // namespace

// Clients crowd both ports while the process has few descriptors (a low
// limit) and threads start (the servers of the screen and of publishing, a
// worker with its event loop) and a file is opened: the servers take only a
// bounded number of them and close the others at once, the app keeps
// descriptors for its own work and goes on, and afterwards the owner logs in.
TEST_P(FtpScreenFlood, AFloodOfClientsLeavesTheAppItsDescriptors)
{
    CUseFtpServer::setLogin(QStringLiteral("me"), QStringLiteral("pw"));
    CUseOpForPubFuncs::startFtpHttpController(false, dir.path(), window->root);
    CFtpStartController* screen = presented<CFtpStartController>();
    ASSERT_TRUE(screen);
    const quint16 ftpPort = CUseFtpServer::listeningPort();
    const CUseHttpServer* http = CUseHttpServer::instance(CUseHttpServer::Kind::Transfer);
    ASSERT_TRUE(http && http->isRunning());
    const quint16 httpPort = http->listeningPort();
    // Clients for each port, 320 in all. The script opens 16 per port and wave, which makes ten
    // full waves. The number should stay a multiple of 16: with 100 the script would open 224
    // sockets instead of 200, and its count of waiting clients would be off by 24.
    const int clients = 160;
    // The script starts before the limit is lowered and then waits for "go". A child process
    // inherits the limits of its parent, so started later it could not open its own 320 sockets,
    // and the pipes to it would come out of the few descriptors left.
    QProcess flood;
    flood.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kFloodScript),
                                                     QString::number(ftpPort), QString::number(httpPort),
                                                     QString::number(clients)});
    ASSERT_TRUE(flood.waitForStarted(testsupport::kHangGuardMs));
    // Waits for the next line that is not blank and leaves it in *line without its line break.
    // Gives false if none arrives in time.
    auto said = [&](QByteArray* line) {
        return testsupport::waitFor([&] { return flood.canReadLine() && !(*line = flood.readLine().trimmed()).isEmpty(); });
    };

    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    // Leaves room for 64 more descriptors: with 40 open the limit becomes 104, far too few for 320
    // clients. Only the soft limit changes, so the old value can be set again without special
    // rights.
    low.rlim_cur = rlim_t(platform::Descriptors::openCount() + 64);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    flood.write("go\n");
    QByteArray line;
    // From here until the old limit is back, failures are kept in ok and the results in variables.
    // An ASSERT would return from the test and leave the low limit in force for the tests that
    // follow.
    bool ok = said(&line) && line == "open";
    EXPECT_TRUE(ok);
    // While the servers take the clients.
    EXPECT_TRUE(threadWithEventLoopRuns());
    QList<QByteArray> settled;
    if (ok) {
        ok = said(&line) && line.startsWith("settled ");
        settled = line.split(' ');
    }
    EXPECT_TRUE(ok) << line.constData();
    bool threadRan = false;
    bool publishing = false;
    QByteArray shared;
    if (ok) {
        EXPECT_FALSE(descriptorsExhausted());
        // The servers must stop taking clients early enough that about the reserve stays free, not
        // merely a single descriptor.
        EXPECT_GE(platform::Descriptors::limit() - platform::Descriptors::openCount(), platform::Descriptors::reserve() - 1);
        threadRan = threadWithEventLoopRuns();
        // The publishing server, another thread and a plain file each need descriptors while the
        // flood's sockets are still held open, which is the state being tested. The results are
        // checked once the limit is restored.
        publishing = CUseHttpServer::startHttpServerForDis(nullptr, dir.path());
        QFile file(dir.path() + QStringLiteral("/shared.txt"));
        if (file.open(QIODevice::ReadOnly))
            shared = file.readAll();
    }
    ::setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_TRUE(threadRan);
    EXPECT_TRUE(publishing);
    EXPECT_EQ(shared, QByteArray("shared"));
    CUseHttpServer::stopHttpServerForDis();
    // The word "settled" and four numbers: FTP clients served, HTTP clients served, clients
    // refused or closed, and clients left waiting. The size is asserted because the lines below
    // index into the list.
    ASSERT_EQ(settled.size(), 5);
    // Each client was greeted, answered, or refused (with a reason) or closed.
    EXPECT_EQ(settled[4], "0");
    // The split between served and closed depends on timing, so only the sum is fixed: 2 * 160 =
    // 320.
    EXPECT_EQ(settled[1].toInt() + settled[2].toInt() + settled[3].toInt(), 2 * clients);

    // The clients go; the owner logs in with a real client, and the page answers.
    flood.write("close\n");
    EXPECT_TRUE(said(&line) && line == "closed");
    flood.write("end\n");
    EXPECT_TRUE(flood.waitForFinished(testsupport::kHangGuardMs));
    CFtpUseServer* ftp = CUseFtpServer::getUseFtpServer()->m_FtpServer();
    ASSERT_TRUE(ftp);
    // The server has to notice that the flood's connections have ended before the owner connects,
    // or they could still take up the places it allows.
    EXPECT_TRUE(testsupport::waitFor([&] { return ftp->connectionCount() == 0; }));
    const testsupport::ProcessResult login = testsupport::python(
        QStringLiteral("import ftplib, sys\n"
                       "f = ftplib.FTP()\n"
                       "f.connect('127.0.0.1', int(sys.argv[1]), timeout=30)\n"
                       "print(f.login('me', 'pw'))\n"
                       "print(f.pwd())\n"
                       "f.quit()\n"),
        {QString::number(ftpPort)});
    // ftplib's login() returns the server's last reply and pwd() the current folder, so the output
    // is exactly these two lines, with the shared folder seen as the root.
    EXPECT_EQ(login.out, QByteArray("230 User me logged in.\n/\n")) << login.err.constData();
    EXPECT_TRUE(httpAnswers(httpPort));
    screen->gotoBack();
    CUseFtpServer::setLogin({}, {});
}

// Quitting the app stops both servers: their sessions end, and with them
// the file an upload has just replaced, kept aside until then.
TEST_P(FtpScreenFlood, QuittingTheAppEndsTheTransferSessions)
{
    // The file has to exist beforehand, so that the upload replaces something and there is an old
    // version to keep aside.
    ASSERT_TRUE(testsupport::writeFile(dir.path() + QStringLiteral("/up.txt"), "old"));
    CUseOpForPubFuncs::startFtpHttpController(false, dir.path(), window->root);
    CFtpStartController* screen = presented<CFtpStartController>();
    ASSERT_TRUE(screen);
    FtpTestClient client(CUseFtpServer::listeningPort());
    client.command(QStringLiteral("USER a"));
    client.command(QStringLiteral("PASS b"));
    EXPECT_EQ(client.store(QStringLiteral("up.txt"), "new"), QStringLiteral("226 Transfer complete."));
    TarnvelAppDelegate app;
    // The client is still logged in and sends no QUIT, so it is the server that must end the
    // session.
    app.willTerminate();
    EXPECT_FALSE(CUseFtpServer::isRunning());
    EXPECT_FALSE(CUseHttpServer::instance(CUseHttpServer::Kind::Transfer));
    EXPECT_TRUE(client.waitClosed());
    EXPECT_EQ(testsupport::readFile(dir.path() + QStringLiteral("/up.txt")), QByteArray("new"));
    // The names searched for begin with a dot, so without QDir::Hidden the list would be empty
    // whether or not a file was left behind.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral(".tarnvel-*")}, QDir::Files | QDir::Hidden).isEmpty());
    // The screen is closed after its servers have already been stopped by the quit, so closing
    // must cope with finding none running.
    screen->gotoBack();
}

INSTANTIATE_TEST_SUITE_P(Pad, FtpScreenFlood, ::testing::Values(platform::Device::Idiom::Pad),
                         [](const auto&) { return std::string("Pad"); });

// The name function makes the tests end in /Phone and /Pad instead of /0 and /1, so one idiom can
// be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Idioms, FtpScreen,
                         ::testing::Values(platform::Device::Idiom::Phone, platform::Device::Idiom::Pad),
                         [](const auto& info) {
                             return info.param == platform::Device::Idiom::Pad ? std::string("Pad") : std::string("Phone");
                         });
