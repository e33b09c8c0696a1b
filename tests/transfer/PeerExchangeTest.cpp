// Two peer objects in one process on 127.0.0.1: the process-wide receiving
// one (the app's) and a second one that sends.
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CScreenRegistry.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/IdleTimer.h"
#include "platform/widgets/ShareSheet.h"
#include "tests/support/FileHashes.h"
#include "tests/support/Finger.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/Texts.h"
#include "tests/support/WindowInput.h"
#include "appearance/CEffectManager.h"
#include "files/screens/GIAccordionViewController.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/TableView.h"
#include "transfer/screens/CBluetoothFriend.h"
#include "platform/widgets/Switch.h"
#include "platform/widgets/Button.h"
#include "transfer/screens/CNetFileTran.h"
#include "transfer/screens/CPeerBrowserController.h"
#include "transfer/engine/CPeerConConstants.h"
#include "transfer/engine/CPeerConPacketBase.h"
#include "transfer/screens/CPeerConnectivityWithOpInsUse.h"
#include "transfer/screens/CPeerFileStateController.h"
#include "transfer/screens/CProtocolDistribution.h"
#include "transfer/screens/CSelectNearFriend.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

using testsupport::hashesBelow;
using testsupport::text;
using testsupport::waitFor;

namespace {

class PeerExchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetHome();
        CLanguageManager::setGlobalLanguageType(qEnvironmentVariable("TARNVEL_SHOT_LANGUAGE") == "zh" ? 1 : 2);
        qputenv("TARNVEL_PEER_LOOPBACK", QUuid::createUuid().toByteArray(QUuid::WithoutBraces));
        auto idle = std::make_unique<platform::RecordingIdleTimer>();
        idleTimer = idle.get();
        platform::IdleTimer::install(std::move(idle));
        CScreenRegistry::pages().protocolDistribution = [](const QVariant& peer) {
            CProtocolDistribution::ns2cProtocolDistribution(peer);
        };
        CScreenRegistry::pages().peerFileState = [this](platform::ViewController* over, bool showRecv) {
            stateScreens << (showRecv ? "receive" : "send");
            stateScreen = CPeerFileStateController::createPeerFileStateController(showRecv ? 1 : 0);
            over->presentViewController(stateScreen, false);
        };
        qputenv("TARNVEL_PEER_NAME", "pad");
        receiver = CPeerConnectivityWithOpInsUse::createPeerConnectivityWithOpIns(nullptr);
        qputenv("TARNVEL_PEER_NAME", "phone");
        sender = std::make_unique<CPeerConnectivityBase>();
        qunsetenv("TARNVEL_PEER_NAME");
    }
    void TearDown() override
    {
        sender.reset();
        CPeerConnectivityWithOpIns::clearPeerConnectivityWithOpIns();
        CScreenRegistry::pages().protocolDistribution = nullptr;
        CScreenRegistry::pages().peerFileState = nullptr;
        platform::IdleTimer::install(nullptr);
        qunsetenv("TARNVEL_PEER_LOOPBACK");
    }

    // The sender invites the advertising receiver through its list; the
    // receiver answers in the alert.
    void connectPeers(bool accept = true)
    {
        receiver->serverStart();
        auto* list = window.present(CPeerBrowserController::createPeerBrowserController(sender.get()));
        ASSERT_TRUE(waitFor([&] { return list->foundPeers().size() == 1; }));
        EXPECT_EQ(list->foundPeers().at(0).displayName, "pad");
        EXPECT_EQ(list->peerStateText(list->foundPeers().at(0)), text("nearInvite"));
        ASSERT_TRUE(list->invitePeerAtRow(0));
        EXPECT_EQ(list->peerStateText(list->foundPeers().at(0)), text("nearWaiting"));
        ASSERT_TRUE(waitFor([] {
            platform::AlertController* alert = platform::AlertController::topAlert();
            return alert && alert->isOnScreen();
        }));
        platform::AlertController* alert = platform::AlertController::topAlert();
        EXPECT_EQ(alert->message(), text("nearInvitationFrom").arg("phone"));
        EXPECT_TRUE(receiver->connectedPeers().isEmpty()) << "nothing joins before the answer";
        alert->pressAction(alert->indexOfAction(text(accept ? "nearAccept" : "nearDecline")));
        if (accept) {
            ASSERT_TRUE(waitFor([&] { return sender->connectedPeers().size() == 1 && receiver->connectedPeers().size() == 1; }));
            EXPECT_EQ(list->peerStateText(list->foundPeers().at(0)), text("nearConnected"));
            window.shot("peer-list");
        }
        list->gotoBack();
    }

    // TARNVEL_SHOT_DEVICE=pad and TARNVEL_SHOT_LANGUAGE=zh change the
    // screenshots taken with TARNVEL_SCREENSHOT_DIR.
    testsupport::ScreenWindow window{qEnvironmentVariable("TARNVEL_SHOT_DEVICE") == "pad" ? platform::Device::Idiom::Pad
                                                                                          : platform::Device::Idiom::Phone};
    platform::RecordingIdleTimer* idleTimer = nullptr;
    CPeerConnectivityWithOpIns* receiver = nullptr;
    std::unique_ptr<CPeerConnectivityBase> sender;
    QStringList stateScreens;
    QPointer<CPeerFileStateController> stateScreen;
};

} // namespace

TEST_F(PeerExchange, ADeclinedInvitationJoinsNobodyAndAnAcceptedOneDoes)
{
    connectPeers(false);
    ASSERT_TRUE(waitFor([&] { return !sender->session()->connectedPeers().size() && !receiver->connectedPeers().size(); }));
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_TRUE(sender->connectedPeers().isEmpty());
    connectPeers(true);
    EXPECT_EQ(receiver->connectedPeers().at(0).displayName, "phone");
}

TEST_F(PeerExchange, AFolderArrivesWholeUnderTheSendingFolder)
{
    connectPeers();
    // 200 files in nested folders with Chinese and emoji names, and one
    // large file (the 1 GiB case is measured in bench/).
    QTemporaryDir source;
    const QString base = source.path() + "/项目 😀";
    QRandomGenerator gen(21);
    QStringList files;
    for (int i = 0; i < 200; ++i) {
        const QString dir = QStringLiteral("%1/层%2/子 %3 🐍").arg(base).arg(i % 5).arg(i % 3);
        const QString path = QStringLiteral("%1/文件 %2 ✨.txt").arg(dir).arg(i);
        QByteArray bytes(int(gen.bounded(5000)), 0);
        for (char& b : bytes)
            b = char(gen.bounded(256));
        ASSERT_TRUE(testsupport::writeFile(path, bytes));
        files << path;
    }
    QByteArray big(48 * 1024 * 1024 + 3, 0);
    gen.fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
    ASSERT_TRUE(testsupport::writeFile(base + "/大文件.bin", big));
    files << base + "/大文件.bin";

    const QString folderName = text("send") + CFunction::getDateTime(QDateTime::currentDateTime());
    for (const QString& file : files)
        ASSERT_TRUE(sender->sendOneFile(file, base, folderName, sender->connectedPeers()));
    CPeerConPacketBase notice;
    notice.packetPrepare(peercommand::kFilesSent);
    notice.packetAddI(1, 4);
    ASSERT_TRUE(sender->sendDataToAll(notice.getData()));

    const platform::PeerID pad = sender->connectedPeers().at(0);
    COnePeerDatas& sent = sender->getOnePeerSendData(pad);
    EXPECT_EQ(sent.getFileObjsNum(), 201);
    EXPECT_TRUE(sender->isInSend());
    ASSERT_TRUE(waitFor([&] { return sent.getFileCompleteNum() == 201; }, 120000));
    ASSERT_TRUE(waitFor([&] { return !receiver->isInReceive(); }));
    EXPECT_FALSE(sender->isInSend());

    const QMap<QString, QByteArray> expected = hashesBelow(base);
    const QMap<QString, QByteArray> arrived = hashesBelow(CFunction::getSaveOtherFilesPath(folderName));
    EXPECT_EQ(arrived.size(), 201);
    EXPECT_TRUE(arrived == expected);
    const COnePeerDatas& received = receiver->receiveDatas().at(0);
    EXPECT_EQ(received.getFileCompleteNum(), 201);
    EXPECT_EQ(received.peerId.displayName, "phone");
    EXPECT_EQ(sent.getOneFileObj("/大文件.bin")->getStateName(), text("transfinish"));
    // The screen stayed awake while files moved, and may sleep again.
    EXPECT_TRUE(idleTimer->calls.contains(true));
    EXPECT_FALSE(idleTimer->isIdleTimerDisabled());

    // The notice opened the transfer-state screen on the received files.
    ASSERT_TRUE(waitFor([&] { return !stateScreens.isEmpty(); }));
    EXPECT_EQ(stateScreens, QStringList{"receive"});
    CPeerFileStateController* screen = stateScreen;
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitFor([&] { return screen->isOnScreen(); }));
    screen->doReloadTable();
    EXPECT_EQ(screen->segment(), 1);
    EXPECT_EQ(screen->sectionTitle(0), "phone [201/201]");
    window.shot("peer-transfer-state");

    // Forgetting records keeps the files.
    screen->changeSetEditing();
    screen->selectAll();
    EXPECT_EQ(screen->selectedCount(), 201);
    screen->deleteAllSelect();
    EXPECT_TRUE(receiver->receiveDatas().isEmpty());
    EXPECT_EQ(hashesBelow(CFunction::getSaveOtherFilesPath(folderName)).size(), 201);
}

// The chooser the file manager opens for its files: Send with the device
// ticked sends and then opens the sender's transfer page over the file
// manager; with none ticked it only closes.
TEST_F(PeerExchange, SendingToTheChosenDevicesOpensTheTransferPageOrOnlyClosesTheChooser)
{
    connectPeers();
    const QString folder = CFunction::getSaveGroupPath("script") + "/out";
    ASSERT_TRUE(testsupport::writeFile(folder + "/one.txt", "one"));
    auto* files = window.present(GIAccordionViewController::createAccordionViewController(folder, true, true));
    for (const bool ticked : {false, true}) {
        SCOPED_TRACE(ticked ? "a device ticked" : "none ticked");
        QPointer<CSelectNearFriend> picker =
            CSelectNearFriend::createSelectNearFriendForFiles({folder + "/one.txt"}, folder, "S");
        CEffectManager::presentViewControllerEffect(picker, files);
        ASSERT_TRUE(waitFor([&] { return picker && picker->isOnScreen(); }));
        ASSERT_EQ(picker->selectedPeers().size(), 1) << "the connected device comes ticked";
        if (!ticked) {
            platform::TableView* table = picker->m_TableView();
            testsupport::tapAt(table->viewport(), table->rectForRowAtIndexPath({0, 0}).center());
            ASSERT_TRUE(picker->selectedPeers().isEmpty());
        }
        QWidget* send = picker->m_NavigationItem()->rightBarButtonItem()->widget();
        ASSERT_TRUE(send && send->isVisible());
        testsupport::tapAt(send);
        ASSERT_TRUE(waitFor([&] { return !picker || (!picker->isBeingRemoved() && !picker->isOnScreen()); }));
        if (ticked) {
            ASSERT_TRUE(waitFor([&] { return stateScreen && stateScreen->isOnScreen(); }));
            EXPECT_EQ(stateScreens, QStringList{"send"});
            EXPECT_EQ(files->presentedViewController(), stateScreen.data()) << "over the file manager";
            const platform::PeerID phone = receiver->connectedPeers().at(0);
            EXPECT_TRUE(waitFor([&] { return receiver->getOnePeerSendData(phone).getFileCompleteNum() == 1; }));
        } else {
            ASSERT_TRUE(waitFor([&] { return !files->presentedViewController() && files->isOnScreen(); }));
            EXPECT_TRUE(stateScreens.isEmpty());
            EXPECT_EQ(receiver->getOnePeerSendData(receiver->connectedPeers().at(0)).getFileCompleteNum(), 0);
        }
    }
}

TEST_F(PeerExchange, HostileNamesAreRefusedAndNothingLandsOutside)
{
    connectPeers();
    const QString inbox = CFunction::getSaveOtherFilesPath();
    QTemporaryDir outside;
    ASSERT_TRUE(QFile::link(outside.path(), inbox + "/link"));
    ASSERT_TRUE(testsupport::writeFile(inbox + "/dup.txt", "old"));
    QTemporaryDir source;
    ASSERT_TRUE(testsupport::writeFile(source.filePath("f.txt"), "payload"));
    // A file that claims more than any disk here holds (sparse).
    {
        QFile huge(source.filePath("huge.bin"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(qint64(8) << 40));
    }
    struct NameCase {
        const char* name;
        const char* file;
        bool stored;
        const char* storedAs;
        const char* errorKey = nullptr; // the refusal's text
    };
    const NameCase cases[] = {
        {"../escape.txt", "f.txt", false, nullptr},
        {"/tmp/absolute.txt", "f.txt", false, nullptr},
        {"a/../../climb.txt", "f.txt", false, nullptr},
        {"link/through.txt", "f.txt", false, nullptr},
        {"./dot.txt", "f.txt", false, nullptr},
        {"a//b.txt", "f.txt", false, nullptr},
        {"", "f.txt", false, nullptr},
        {"big/huge.bin", "huge.bin", false, nullptr},
        {"dup.txt", "f.txt", true, "dup (1).txt"},
        {"新/子/ok 😀.txt", "f.txt", true, "新/子/ok 😀.txt"},
        // A partial file's name, which the next start would remove.
        {".tarnvel-peer-ABCDEFGHIJKL.part", "f.txt", false, nullptr, "fileNameReserved"},
        {"made/.tarnvel-upload-ABCDEFGHIJKL.part", "f.txt", false, nullptr, "fileNameReserved"},
        {".tarnvel-peer-ABCDEFGHIJK.part", "f.txt", true, ".tarnvel-peer-ABCDEFGHIJK.part"},
    };
    const platform::PeerID pad = sender->connectedPeers().at(0);
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString result = "pending";
        sender->session()->sendResourceAtURL(source.filePath(c.file), QString::fromUtf8(c.name), pad,
                                             [&](const QString& error) { result = error; });
        ASSERT_TRUE(waitFor([&] { return result != "pending"; }));
        EXPECT_EQ(result.isEmpty(), c.stored) << result.toStdString();
        if (c.errorKey) {
            EXPECT_EQ(result, text(c.errorKey));
        }
        if (c.storedAs) {
            EXPECT_EQ(testsupport::readFile(inbox + "/" + QString::fromUtf8(c.storedAs)), "payload");
        }
    }
    EXPECT_TRUE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(inbox).dir().filePath("escape.txt")));
    EXPECT_FALSE(QFileInfo::exists("/tmp/absolute.txt"));
    EXPECT_EQ(testsupport::readFile(inbox + "/dup.txt"), "old");
    EXPECT_FALSE(QFileInfo::exists(inbox + "/big")) << "no room: nothing is made";
    EXPECT_FALSE(QFileInfo::exists(inbox + "/made"));
    EXPECT_FALSE(QFileInfo::exists(inbox + "/.tarnvel-peer-ABCDEFGHIJKL.part"));

    // The receiver keeps a failed record for each refusal.
    int failed = 0;
    for (const COneFileObj& obj : receiver->receiveDatas().at(0).fileObjs)
        failed += obj.state == COneFileObj::kFailed ? 1 : 0;
    EXPECT_EQ(failed, 10);
    EXPECT_FALSE(receiver->isInReceive());
}

TEST_F(PeerExchange, ADroppedSessionLeavesNoFileAndFailsOnBothSides)
{
    connectPeers();
    QTemporaryDir source;
    ASSERT_TRUE(testsupport::writeFile(source.filePath("big.bin"), QByteArray(64 * 1024 * 1024, 'z')));
    const platform::PeerID pad = sender->connectedPeers().at(0);
    ASSERT_TRUE(sender->sendOneFile(source.filePath("big.bin"), source.path(), "S", {pad}));
    ASSERT_TRUE(waitFor([&] { return receiver->isInReceive(); }));
    sender->session()->disconnect();
    COnePeerDatas& sent = sender->getOnePeerSendData(pad);
    ASSERT_TRUE(waitFor([&] { return sent.getOneFileObj("/big.bin")->state == COneFileObj::kFailed; }));
    ASSERT_TRUE(waitFor([&] { return !receiver->isInReceive(); }));
    const COneFileObj& got = *receiver->receiveDatas()[0].getOneFileObj("S/big.bin");
    EXPECT_EQ(got.state, COneFileObj::kFailed);
    EXPECT_EQ(got.getStateName(), text("transFailed"));
    EXPECT_EQ(sent.getOneFileObj("/big.bin")->getStateName(), text("transFailed"));
    EXPECT_TRUE(QDir(CFunction::getSaveOtherFilesPath("S")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(idleTimer->isIdleTimerDisabled());
}

TEST_F(PeerExchange, DisconnectServesWhileALinkIsUp)
{
    auto tab = std::make_unique<CBluetoothFriend>();
    tab->view();
    tab->viewWillAppear(false);
    EXPECT_FALSE(tab->disconnectButton()->isEnabled()) << "no server and no link: nothing to end";
    tab->serverSwitch()->setChecked(true);
    tab->viewWillAppear(false);
    ASSERT_TRUE(receiver->isOpenServer());
    EXPECT_FALSE(tab->disconnectButton()->isEnabled()) << "a server without a link has nothing to end";
    connectPeers();
    ASSERT_TRUE(waitFor([&] { return tab->disconnectButton()->isEnabled(); }));
    tab->disconnectButton()->click();
    ASSERT_TRUE(waitFor([&] { return receiver->connectedPeers().isEmpty() && sender->connectedPeers().isEmpty(); }));
    EXPECT_TRUE(waitFor([&] { return !tab->disconnectButton()->isEnabled(); }));
}

TEST(PeerNames, TwoAppsOnOneMachineListUnderNamesOfTheirOwn)
{
    const QString a = CPeerConnectivityBase::deviceName("ann", "box", "/home/ann/.local/share/tarnvel");
    const QString b = CPeerConnectivityBase::deviceName("ann", "box", "/tmp/other-home");
    EXPECT_TRUE(a.startsWith("ann@box")) << a.toStdString();
    EXPECT_NE(a, b);
    EXPECT_EQ(a, CPeerConnectivityBase::deviceName("ann", "box", "/home/ann/.local/share/tarnvel"));
    EXPECT_TRUE(CPeerConnectivityBase::deviceName(QString(), "box", "/h").startsWith("box "));
}

TEST_F(PeerExchange, RowsShowTheirOwnAccessoryAndARecordsIconOffersItsOpenInMenu)
{
    connectPeers();
    QTemporaryDir source;
    ASSERT_TRUE(testsupport::writeFile(source.filePath("说明.txt"), "hello"));
    const platform::PeerID pad = sender->connectedPeers().at(0);
    ASSERT_TRUE(sender->sendOneFile(source.filePath("说明.txt"), source.path(), "S", {pad}));
    ASSERT_TRUE(waitFor([&] { return sender->getOnePeerSendData(pad).getFileCompleteNum() == 1; }));

    CPeerFileStateController* state = window.present(CPeerFileStateController::createPeerFileStateController(1));
    ASSERT_TRUE(waitFor([&] { return state->isOnScreen(); }));
    if (state->numberOfRowsInSection(state->m_TableView(), 0) == 0)
        state->sectionHeaderView_sectionClosed(nullptr, 0);
    ASSERT_EQ(state->numberOfRowsInSection(state->m_TableView(), 0), 1);

    // A row's arrow shows only where the row has that accessory.
    CPeerBrowserController list(sender.get());
    CBluetoothFriend tab;
    std::unique_ptr<CSelectNearFriend> picker(CSelectNearFriend::createSelectNearFriend(nullptr, sender.get()));
    using Accessory = platform::TableViewCell::Accessory;
    struct AccessoryCase {
        const char* screen;
        platform::TableViewDataSource* rows;
        platform::IndexPath path;
        Accessory expected;
    };
    const AccessoryCase cases[] = {
        {"peer list", &list, {0, 0}, Accessory::None},
        {"nearby tab", &tab, {1, 0}, Accessory::None},
        {"device picker", picker.get(), {0, 0}, Accessory::Checkmark},
        {"transfer states", state, {0, 0}, Accessory::DetailButton},
    };
    for (const AccessoryCase& c : cases) {
        SCOPED_TRACE(c.screen);
        platform::TableViewCell cell;
        c.rows->cellForRowAtIndexPath(nullptr, c.path, cell);
        EXPECT_EQ(cell.accessory, c.expected);
        EXPECT_TRUE(cell.accessoryImage.isNull());
    }

    // A tap on the record's icon offers the stored file to other apps.
    platform::TableView* table = state->m_TableView();
    const QRect icon = table->imageRectForRowAtIndexPath({0, 0});
    ASSERT_FALSE(icon.isEmpty());
    testsupport::Finger finger(table->viewport(), icon.center());
    finger.lift();
    ASSERT_TRUE(waitFor([] { return platform::ShareSheet::visibleSheet(); }));
    platform::ShareSheet* sheet = platform::ShareSheet::visibleSheet();
    EXPECT_EQ(sheet->content().filePath, CFunction::getSaveOtherFilesPath("S") + "/说明.txt");
    window.shot("peer-open-in");
    sheet->cancel();
    EXPECT_FALSE(table->indexPathForSelectedRow().isValid());
}

// The right bar button reads "Done" while the list is edited and "Edit"
// again after; a click on what the bar shows switches it, its bottom bar
// of selection buttons coming and going with it.
TEST_F(PeerExchange, TheEditButtonReadsDoneWhileEditing)
{
    CPeerFileStateController* state = window.present(CPeerFileStateController::createPeerFileStateController(0));
    ASSERT_TRUE(waitFor([&] { return state->isOnScreen(); }));
    QWidget* top = window.window.get();
    // The bar's button with the title, as the window shows it.
    auto shownButton = [top](const QString& title) -> platform::Button* {
        for (platform::Button* b : top->findChildren<platform::Button*>()) {
            if (b->isVisibleTo(top) && b->title() == title && !b->visibleRegion().isEmpty()
                && b->fontMetrics().horizontalAdvance(title) <= b->width())
                return b;
        }
        return nullptr;
    };
    QWidget* editBar = state->view()->findChild<QWidget*>("CPeerFileStateEditView");
    ASSERT_TRUE(editBar);
    for (const bool editing : {true, false}) {
        SCOPED_TRACE(editing ? "to editing" : "back");
        platform::Button* button = shownButton(text(editing ? "edit" : "done"));
        ASSERT_TRUE(button);
        testsupport::tapAt(button);
        ASSERT_TRUE(waitFor([&] { return shownButton(text(editing ? "done" : "edit")) != nullptr; }));
        EXPECT_FALSE(shownButton(text(editing ? "edit" : "done")));
        EXPECT_EQ(editBar->isVisibleTo(top), editing);
    }
}
