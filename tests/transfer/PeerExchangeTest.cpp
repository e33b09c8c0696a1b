// Two peer objects in one process on 127.0.0.1: the process-wide receiving
// one (the app's) and a second one that sends.
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CSelfSettingData.h"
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
#include "appearance/CPopupPanelViewBase.h"
#include "appearance/CSkinManager.h"
#include "files/screens/COnePathAllFolderController.h"
#include "files/screens/GIAccordionViewController.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/TableView.h"
#include "transfer/screens/CBluetoothFriend.h"
#include "platform/widgets/Switch.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "transfer/screens/CNetFileTran.h"
#include "transfer/screens/CPeerBrowserController.h"
#include "transfer/engine/CPeerConConstants.h"
#include "transfer/engine/CPeerConPacketBase.h"
#include "transfer/screens/CPeerConnectivityWithOpInsUse.h"
#include "transfer/screens/CPeerFileStateController.h"
#include "appearance/CMBProgressHUD.h"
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

// Holds both ends of a link in one process. The receiver is the process-wide peer that the app's
// screens work on, the sender a plain second one, and connectPeers() joins them through the real
// list and alert. Screens that send for the app therefore send from receiver to sender, the
// reverse of what the names say.
class PeerExchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetHome();
        CLanguageManager::setGlobalLanguageType(qEnvironmentVariable("TARNVEL_SHOT_LANGUAGE") == "zh" ? 1 : 2);
        // Must be set before either peer is made, so that both start on the same domain. The new
        // UUID keeps them apart from the peers of other tests.
        qputenv("TARNVEL_PEER_LOOPBACK", QUuid::createUuid().toByteArray(QUuid::WithoutBraces));
        auto idle = std::make_unique<platform::RecordingIdleTimer>();
        // install() takes the ownership, so the plain pointer is kept first. It serves to read the
        // recorded calls until TearDown installs nothing in its place.
        idleTimer = idle.get();
        platform::IdleTimer::install(std::move(idle));
        CScreenRegistry::pages().protocolDistribution = [](const QVariant& peer) {
            CProtocolDistribution::ns2cProtocolDistribution(peer);
        };
        // Stands in for the app's way to the transfer page: it notes which side was asked for and
        // shows the real screen over the caller, so tests can check both how often and for which
        // side it opened.
        CScreenRegistry::pages().peerFileState = [this](platform::ViewController* over, bool showRecv) {
            stateScreens << (showRecv ? "receive" : "send");
            stateScreen = CPeerFileStateController::createPeerFileStateController(showRecv ? 1 : 0);
            over->presentViewController(stateScreen, false);
        };
        // The name changes between the two constructions, and so one process gets a "pad" and a
        // "phone". Making both peers before the second change would give them the same name.
        qputenv("TARNVEL_PEER_NAME", "pad");
        receiver = CPeerConnectivityWithOpInsUse::createPeerConnectivityWithOpIns(nullptr);
        qputenv("TARNVEL_PEER_NAME", "phone");
        sender = std::make_unique<CPeerConnectivityBase>();
        qunsetenv("TARNVEL_PEER_NAME");
    }
    // The peers go first, while the idle timer and the page hooks are still in place. The
    // peerFileState hook captures this fixture, so it must be cleared before the fixture is gone.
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
        // Exactly one found peer also means that row 0 below is the receiver and not a peer of
        // some other run.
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
        // The sender has invited and the alert is up, but nobody has answered. A link at this
        // point would mean the question comes too late.
        EXPECT_TRUE(receiver->connectedPeers().isEmpty()) << "nothing joins before the answer";
        // The button is found by its title, so the test doesn't depend on the order of the alert's
        // actions.
        alert->pressAction(alert->indexOfAction(text(accept ? "nearAccept" : "nearDecline")));
        if (accept) {
            // Each side learns of the join by itself, so both lists are awaited; going on after
            // one could find the other still empty.
            ASSERT_TRUE(waitFor([&] { return sender->connectedPeers().size() == 1 && receiver->connectedPeers().size() == 1; }));
            EXPECT_EQ(list->peerStateText(list->foundPeers().at(0)), text("nearConnected"));
            window.shot("peer-list");
        }
        // After a decline this returns without waiting for the sender to hear of it. The caller
        // has to wait before it checks the result or invites again.
        list->gotoBack();
    }

    // The file manager on a folder with one file, and over it the chooser
    // of devices for that file.
    void presentChooser(GIAccordionViewController*& files, QPointer<CSelectNearFriend>& picker)
    {
        const QString folder = CFunction::getSaveGroupPath("script") + "/out";
        ASSERT_TRUE(testsupport::writeFile(folder + "/one.txt", "one"));
        files = window.present(GIAccordionViewController::createAccordionViewController(folder, true, true));
        // The chooser gets the one file, the folder it is relative to, and "S" as the folder name
        // for the other side.
        picker = CSelectNearFriend::createSelectNearFriendForFiles({folder + "/one.txt"}, folder, "S");
        CEffectManager::presentViewControllerEffect(picker, files);
        // The pointer is a QPointer, so it turns null if the chooser is deleted; tests can ask
        // whether it is still there without touching a dead object.
        ASSERT_TRUE(waitFor([&] { return picker && picker->isOnScreen(); }));
    }

    // TARNVEL_SHOT_DEVICE=pad and TARNVEL_SHOT_LANGUAGE=zh change the
    // screenshots taken with TARNVEL_SCREENSHOT_DIR.
    testsupport::ScreenWindow window{qEnvironmentVariable("TARNVEL_SHOT_DEVICE") == "pad" ? platform::Device::Idiom::Pad
                                                                                          : platform::Device::Idiom::Phone};
    platform::RecordingIdleTimer* idleTimer = nullptr;
    // Not owned here: the process-wide peer is dropped through clearPeerConnectivityWithOpIns() in
    // TearDown.
    CPeerConnectivityWithOpIns* receiver = nullptr;
    std::unique_ptr<CPeerConnectivityBase> sender;
    // One entry per opening, "send" or "receive", in order. Comparing the whole list therefore
    // also catches a page opened twice.
    QStringList stateScreens;
    QPointer<CPeerFileStateController> stateScreen;
};

} // namespace

TEST_F(PeerExchange, ADeclinedInvitationJoinsNobodyAndAnAcceptedOneDoes)
{
    connectPeers(false);
    // Waits on the session's own list, then lets posted events run, so a join that was still on
    // its way would show up in the check that follows.
    ASSERT_TRUE(waitFor([&] { return !sender->session()->connectedPeers().size() && !receiver->connectedPeers().size(); }));
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_TRUE(sender->connectedPeers().isEmpty());
    // The same two peers try again, which shows that a declined invitation doesn't stand in the
    // way of a later one.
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
    // A fixed seed, so sizes and contents are the same in each run and a mismatch can be
    // reproduced.
    QRandomGenerator gen(21);
    QStringList files;
    // The remainders spread the files over 15 folders: file 7 goes to "层2/子 1 🐍". The number in
    // the file name keeps names apart, and a size drawn below 5000 may also be 0.
    for (int i = 0; i < 200; ++i) {
        const QString dir = QStringLiteral("%1/层%2/子 %3 🐍").arg(base).arg(i % 5).arg(i % 3);
        const QString path = QStringLiteral("%1/文件 %2 ✨.txt").arg(dir).arg(i);
        QByteArray bytes(int(gen.bounded(5000)), 0);
        for (char& b : bytes)
            b = char(gen.bounded(256));
        ASSERT_TRUE(testsupport::writeFile(path, bytes));
        files << path;
    }
    // The odd 3 bytes make the length no multiple of 4. fillRange writes 12,582,912 whole words,
    // which leaves the last 3 bytes zero, and a transfer that rounds lengths would show in the
    // hash.
    QByteArray big(48 * 1024 * 1024 + 3, 0);
    gen.fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
    ASSERT_TRUE(testsupport::writeFile(base + "/大文件.bin", big));
    files << base + "/大文件.bin";

    // Worked out once, because it contains the time: computed per file, the tree could be split
    // over two folders when the clock moves on.
    const QString folderName = text("send") + CFunction::getDateTime(QDateTime::currentDateTime());
    // A true result means the file was taken on, not that it has arrived; completion is awaited
    // further down. Passing base keeps the sub-folders below folderName.
    for (const QString& file : files)
        ASSERT_TRUE(sender->sendOneFile(file, base, folderName, sender->connectedPeers()));
    // Sent after the files. This message is what makes the receiving side open its transfer page,
    // which the test looks for near its end.
    CPeerConPacketBase notice;
    notice.packetPrepare(peercommand::kFilesSent);
    notice.packetAddI(1, 4);
    ASSERT_TRUE(sender->sendDataToAll(notice.getData()));

    const platform::PeerID pad = sender->connectedPeers().at(0);
    COnePeerDatas& sent = sender->getOnePeerSendData(pad);
    // 200 small files and the large one. They are on record before they are through, so the count
    // can be checked right after sending.
    EXPECT_EQ(sent.getFileObjsNum(), 201);
    EXPECT_TRUE(sender->isInSend());
    ASSERT_TRUE(waitFor([&] { return sent.getFileCompleteNum() == 201; }, 120000));
    // The sender's count reaching 201 says nothing about the receiver's own state, so that is
    // awaited separately before the folders are compared.
    ASSERT_TRUE(waitFor([&] { return !receiver->isInReceive(); }));
    EXPECT_FALSE(sender->isInSend());

    // Both maps are keyed by the path below their folder, so a file that arrived whole but in the
    // wrong place differs as well.
    const QMap<QString, QByteArray> expected = hashesBelow(base);
    const QMap<QString, QByteArray> arrived = hashesBelow(CFunction::getSaveOtherFilesPath(folderName));
    EXPECT_EQ(arrived.size(), 201);
    EXPECT_TRUE(arrived == expected);
    const COnePeerDatas& received = receiver->receiveDatas().at(0);
    EXPECT_EQ(received.getFileCompleteNum(), 201);
    EXPECT_EQ(received.peerId.displayName, "phone");
    // The sender's record is keyed by the path below base with a leading slash, without the folder
    // name; the receiver's key starts with that folder, as "S/big.bin" does in the dropped-session
    // test.
    EXPECT_EQ(sent.getOneFileObj("/大文件.bin")->getStateName(), text("transfinish"));
    // The screen stayed awake while files moved, and may sleep again.
    EXPECT_TRUE(idleTimer->calls.contains(true));
    EXPECT_FALSE(idleTimer->isIdleTimerDisabled());

    // The notice opened the transfer-state screen on the received files.
    ASSERT_TRUE(waitFor([&] { return !stateScreens.isEmpty(); }));
    // One entry: the single notice opened the page once, not once per file.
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
    // Forgets the 201 records. The files are counted again on disk afterwards, because a delete in
    // this list must not reach them.
    screen->deleteAllSelect();
    EXPECT_TRUE(receiver->receiveDatas().isEmpty());
    EXPECT_EQ(hashesBelow(CFunction::getSaveOtherFilesPath(folderName)).size(), 201);
}

// The chooser the file manager opens for its files: with no device ticked
// Send does nothing and the chooser stays; with the device ticked it sends
// and then opens the sender's transfer page over the file manager.
TEST_F(PeerExchange, SendWithNoDeviceTickedKeepsTheChooserAndWithOneSendsAndOpensTheTransferPage)
{
    // The chooser works on the process-wide peer, so in this test the file travels from receiver
    // to sender and the device in the list is the phone.
    connectPeers();
    GIAccordionViewController* files = nullptr;
    QPointer<CSelectNearFriend> picker;
    ASSERT_NO_FATAL_FAILURE(presentChooser(files, picker));
    ASSERT_EQ(picker->selectedPeers().size(), 1) << "the connected device comes ticked";
    platform::TableView* table = picker->m_TableView();
    const QPoint row = table->rectForRowAtIndexPath({0, 0}).center();
    QWidget* send = picker->m_NavigationItem()->rightBarButtonItem()->widget();
    ASSERT_TRUE(send && send->isVisible());
    const platform::PeerID phone = receiver->connectedPeers().at(0);

    // The device came ticked, so this first tap takes the tick away; the same tap further down
    // sets it again.
    testsupport::tapAt(table->viewport(), row);
    ASSERT_TRUE(picker->selectedPeers().isEmpty());
    testsupport::tapAt(send);
    // A dismissal may be posted instead of done at once. Letting posted events run first makes the
    // check below meaningful.
    ASSERT_TRUE(testsupport::drainPosted());
    ASSERT_TRUE(picker && picker->isOnScreen() && !picker->isBeingRemoved()) << "none ticked: the chooser stays";
    EXPECT_EQ(files->presentedViewController(), picker.data());
    EXPECT_TRUE(stateScreens.isEmpty());
    EXPECT_TRUE(receiver->getOnePeerSendData(phone).fileObjs.isEmpty()) << "nothing was sent";

    testsupport::tapAt(table->viewport(), row);
    ASSERT_EQ(picker->selectedPeers().size(), 1);
    testsupport::tapAt(send);
    // The chooser may be deleted as soon as it closes, so a null pointer counts as closed;
    // otherwise it must be off screen with its removal finished.
    ASSERT_TRUE(waitFor([&] { return !picker || (!picker->isBeingRemoved() && !picker->isOnScreen()); }));
    ASSERT_TRUE(waitFor([&] { return stateScreen && stateScreen->isOnScreen(); }));
    EXPECT_EQ(stateScreens, QStringList{"send"});
    // The page hangs on the file manager and not on the chooser, which is gone by now; presented
    // over the chooser it would have vanished with it.
    EXPECT_EQ(files->presentedViewController(), stateScreen.data()) << "over the file manager";
    EXPECT_TRUE(waitFor([&] { return receiver->getOnePeerSendData(phone).getFileCompleteNum() == 1; }));
}

// The chooser's own connection controls, pressed in the window: the switch
// starts and stops advertising, Disconnect can be pressed only while it is
// off, the state button opens the transfer page and Invite the list of
// nearby devices; the notes and the bordered buttons are shown.
TEST_F(PeerExchange, TheChoosersSwitchAndButtonsDriveTheConnection)
{
    GIAccordionViewController* files = nullptr;
    QPointer<CSelectNearFriend> picker;
    ASSERT_NO_FATAL_FAILURE(presentChooser(files, picker));
    window.shot("peer-picker");

    // Each note and control is shown where the window hands it input.
    const QString appName = CSelfSettingData().getName();
    ASSERT_FALSE(appName.isEmpty());
    const QList<QPair<platform::Label*, QString>> notes = {
        {picker->m_OpenNoteLabel(), text("opennode")},
        {picker->m_ServerNoteLabel(), text("asAServer").arg(appName)},
        {picker->m_ClientNoteLabel(), text("connectToOther")}};
    for (const auto& [label, expected] : notes) {
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), expected);
        // Asks which widget the window would give a click at the label's centre, so a note that is
        // covered or pushed out of view fails even though its text is right.
        EXPECT_EQ(testsupport::widgetAt(label, label->rect().center()), label) << expected.toStdString();
    }
    platform::Switch* serverSwitch = picker->m_ServerSwitch();
    platform::Button* disconnect = picker->m_StopClientToServerButton();
    const QColor border = CSkinManager::getSkinManager()->borderColor();
    for (platform::Button* button : {picker->m_ClientToServerButton(), disconnect, picker->m_FileTransStateButton()}) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_EQ(testsupport::widgetAt(button, button->rect().center()), button);
        EXPECT_FALSE(button->image().isNull());
        EXPECT_EQ(button->borderWidth(), 1);
        EXPECT_EQ(button->borderColor(), border);
    }
    ASSERT_EQ(testsupport::widgetAt(serverSwitch, serverSwitch->rect().center()), serverSwitch);

    EXPECT_FALSE(serverSwitch->isChecked()) << "nothing advertises yet";
    EXPECT_TRUE(disconnect->isEnabled());
    // One tap on, one tap off. After each, the switch, the advertising and the Disconnect button
    // must agree, with Disconnect the opposite of the other two.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "switched on" : "switched off");
        testsupport::tapAt(serverSwitch);
        EXPECT_EQ(serverSwitch->isChecked(), on);
        EXPECT_EQ(receiver->isOpenServer(), on);
        EXPECT_EQ(disconnect->isEnabled(), !on);
    }

    // Send with no device connected at all does nothing either.
    testsupport::tapAt(picker->m_NavigationItem()->rightBarButtonItem()->widget());
    // Nothing was connected here, unlike in the ticked-device test, so Send has an empty list to
    // work on. Events are run first so that a late dismissal would be seen.
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(files->presentedViewController(), picker.data());

    testsupport::tapAt(picker->m_FileTransStateButton());
    ASSERT_TRUE(waitFor([&] { return stateScreen && stateScreen->isOnScreen(); }));
    EXPECT_EQ(stateScreens, QStringList{"send"});
    EXPECT_EQ(picker->presentedViewController(), stateScreen.data());
    stateScreen->gotoBack();
    // Waits until the page is really gone: while it is still presented, the tap on Invite could
    // not reach the chooser.
    ASSERT_TRUE(waitFor([&] { return picker->isOnScreen() && !picker->presentedViewController(); }));

    // Invite opens the list of nearby devices. A device that joins comes
    // ticked, also when it joins again after it left.
    sender->serverStart();
    // The roles are swapped here: the sender advertises and the chooser's side invites, so the
    // alert below is the sender's question.
    testsupport::tapAt(picker->m_ClientToServerButton());
    CPeerBrowserController* list = nullptr;
    ASSERT_TRUE(waitFor([&] {
        list = qobject_cast<CPeerBrowserController*>(picker->presentedViewController());
        return list && list->isOnScreen();
    }));
    // The second round checks that the tick doesn't depend on a device being new, since by then
    // the chooser has already seen this one come and go.
    for (const char* round : {"joins", "joins again"}) {
        SCOPED_TRACE(round);
        // The invitation is part of the wait, so it is tried again while the row still refuses
        // one, for instance just after the link was dropped. The && keeps it from being tried on
        // an empty list.
        ASSERT_TRUE(waitFor([&] { return list->foundPeers().size() == 1 && list->invitePeerAtRow(0); }));
        ASSERT_TRUE(waitFor([] {
            platform::AlertController* alert = platform::AlertController::topAlert();
            return alert && alert->isOnScreen();
        }));
        platform::AlertController* alert = platform::AlertController::topAlert();
        alert->pressAction(alert->indexOfAction(text("nearAccept")));
        ASSERT_TRUE(waitFor([&] { return receiver->connectedPeers().size() == 1; }));
        EXPECT_EQ(picker->selectedPeers().size(), 1);
        sender->session()->disconnect();
        // Both sides must have let go before the next round, or its wait for one connected peer
        // could be met by the old link.
        ASSERT_TRUE(waitFor([&] { return receiver->connectedPeers().isEmpty() && sender->connectedPeers().isEmpty(); }));
        EXPECT_TRUE(picker->selectedPeers().isEmpty());
    }
}

// The nearby tab, pressed in the window: each "▼" opens its panel, whose
// one button acts (the folder to send from, the transfer page); a
// connected device's row shows the person picture in one colour, cut
// round; Disconnect can be pressed only while the switch is off.
TEST_F(PeerExchange, TheNearbyTabsMenusActAndDisconnectWaitsForTheSwitch)
{
    connectPeers();
    auto* tab = window.present(new CBluetoothFriend);
    platform::Switch* serverSwitch = tab->serverSwitch();
    platform::Button* disconnect = tab->disconnectButton();
    // Section 1 holds the connected devices; the row is awaited because the picture and text
    // checks below read it.
    ASSERT_TRUE(waitFor([&] { return tab->numberOfRowsInSection(tab->m_TableView(), 1) == 1; }));
    EXPECT_TRUE(serverSwitch->isChecked()) << "the switch shows the advertising";
    EXPECT_FALSE(disconnect->isEnabled());

    // The device's picture: one colour that reads on the background, round.
    platform::TableView* table = tab->m_TableView();
    platform::TableViewCell cell = table->cellForRowAtIndexPath({1, 0});
    EXPECT_EQ(cell.text, "phone");
    const QImage picture = cell.image.convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(picture.isNull());
    // Two pixels below the top edge, in the middle, lies inside a circle that fills the picture,
    // while the corner pixels lie outside it. An uncut square would be opaque in both places.
    const QColor tint = picture.pixelColor(picture.width() / 2, 2);
    EXPECT_EQ(tint.alpha(), 255);
    EXPECT_GE(CSkinManager::contrastRatio(tint, CSkinManager::getSkinManager()->specialBackColor2()), 3.0);
    EXPECT_EQ(picture.pixelColor(1, 1).alpha(), 0) << "the corners are cut";
    EXPECT_EQ(picture.pixelColor(picture.width() - 2, picture.height() - 2).alpha(), 0);
    // Asked for twice, the row must give the same image; a colour picked anew per request would
    // flicker with each redraw.
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 0}).image, cell.image) << "the row keeps its colour";
    // On screen: the middle top of the picture in its colour, its corner the
    // row's background.
    const QImage shown = window.shot("peer-tab").convertToFormat(QImage::Format_ARGB32);
    // The table gives the rectangle in its viewport's coordinates, while the screenshot covers the
    // window, so it is moved by the viewport's place there.
    const QRect icon = table->imageRectForRowAtIndexPath({1, 0}).translated(testsupport::windowPoint(table->viewport(), {}));
    ASSERT_FALSE(icon.isEmpty());
    const qreal dpr = shown.devicePixelRatio();
    // The screenshot is in device pixels and the rectangle in logical ones: at a ratio of 2, x =
    // 20 is read at 40.
    auto at = [&](int x, int y) { return shown.pixelColor(int(x * dpr), int(y * dpr)); };
    const QColor top = at(icon.center().x(), icon.top() + 2);
    // The differences of the three channels are added up, so 4 in each just passes. An exact match
    // would fail on the slightest change from scaling or blending.
    EXPECT_LE(qAbs(top.red() - tint.red()) + qAbs(top.green() - tint.green()) + qAbs(top.blue() - tint.blue()), 12);
    const QColor corner = at(icon.left() + 1, icon.top() + 1);
    // Three pixels left of the picture is plain row background. The cut corner must look like it,
    // which a corner filled with some other colour would not.
    const QColor beside = at(icon.left() - 3, icon.top() + 1);
    EXPECT_LE(qAbs(corner.red() - beside.red()) + qAbs(corner.green() - beside.green())
                  + qAbs(corner.blue() - beside.blue()),
              12);

    // Switched off: advertising and the link end, and Disconnect serves.
    testsupport::tapAt(serverSwitch);
    EXPECT_FALSE(receiver->isOpenServer());
    EXPECT_TRUE(disconnect->isEnabled());
    // Turning the switch off also ends the link, and the row goes when the list has heard of it,
    // hence the wait.
    ASSERT_TRUE(waitFor([&] { return tab->numberOfRowsInSection(table, 1) == 0; }));
    testsupport::tapAt(serverSwitch);
    EXPECT_TRUE(receiver->isOpenServer());
    EXPECT_FALSE(disconnect->isEnabled());

    // The left menu: Send, which asks for the folder to send from.
    auto barButton = [&](const char* name) -> QWidget* {
        // More than one button may carry the name, so the visible one is taken. If there is none,
        // the failure is recorded and the window itself returned, which gives the caller something
        // valid to tap.
        for (QWidget* button : window.window->findChildren<QWidget*>(QString::fromLatin1(name)))
            if (button->isVisible())
                return button;
        ADD_FAILURE() << name << " is not shown";
        return window.window.get();
    };
    auto panelButton = [](CPopupPanelViewBase* panel, const QString& title) -> platform::Button* {
        // A closed or missing panel, or one with more than a single button, yields null, so the
        // caller's assertion also checks that the menu offers nothing else.
        if (!panel || !panel->isVisible() || panel->buttons().size() != 1)
            return nullptr;
        platform::Button* button = panel->buttons().at(0);
        return button->title() == title ? button : nullptr;
    };
    testsupport::tapAt(barButton("m_LeftPopMenuButtonItem"));
    platform::Button* sendFiles = panelButton(tab->m_PopMenuView(), text("sendFiles"));
    ASSERT_TRUE(sendFiles);
    testsupport::tapAt(sendFiles);
    ASSERT_TRUE(waitFor([&] {
        auto* chooser = qobject_cast<COnePathAllFolderController*>(tab->presentedViewController());
        return chooser && chooser->isOnScreen();
    }));
    EXPECT_FALSE(tab->m_PopMenuView()) << "the menu closed";
    static_cast<CBaseViewController*>(tab->presentedViewController())->gotoBack();
    // The chooser has to be gone before the right menu is tried, since it lies over the tab's bar.
    ASSERT_TRUE(waitFor([&] { return tab->isOnScreen() && !tab->presentedViewController(); }));

    // The right menu: the transfer page.
    testsupport::tapAt(barButton("m_RightPopMenuButtonItem"));
    platform::Button* states = panelButton(tab->m_RightPopMenuView(), text("sendFilesState"));
    ASSERT_TRUE(states);
    EXPECT_FALSE(tab->m_PopMenuView());
    testsupport::tapAt(states);
    ASSERT_TRUE(waitFor([&] { return stateScreen && stateScreen->isOnScreen(); }));
    EXPECT_EQ(stateScreens, QStringList{"send"});
    EXPECT_EQ(tab->presentedViewController(), stateScreen.data());
    EXPECT_FALSE(tab->m_RightPopMenuView());
}

TEST_F(PeerExchange, HostileNamesAreRefusedAndNothingLandsOutside)
{
    connectPeers();
    const QString inbox = CFunction::getSaveOtherFilesPath();
    QTemporaryDir outside;
    ASSERT_TRUE(QFile::link(outside.path(), inbox + "/link"));
    // Already there under the name that a case below sends, so the receiver has to pick another
    // name and leave this one's content alone.
    ASSERT_TRUE(testsupport::writeFile(inbox + "/dup.txt", "old"));
    QTemporaryDir source;
    ASSERT_TRUE(testsupport::writeFile(source.filePath("f.txt"), "payload"));
    // A file that claims more than any disk here holds (sparse).
    {
        QFile huge(source.filePath("huge.bin"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // 8 shifted by 40 is 8 TiB. Resizing sets the length without writing data, so the file
        // system must support sparse files.
        ASSERT_TRUE(huge.resize(qint64(8) << 40));
    }
    // storedAs is null where nothing may be kept, and errorKey is null where any error text will
    // do.
    struct NameCase {
        const char* name;
        const char* file;
        bool stored;
        const char* storedAs;
        const char* errorKey = nullptr; // the refusal's text
    };
    // The last three cases sit on both sides of the reserved form: twelve characters before
    // ".part" are refused, also in a sub-folder, while eleven are stored like any other name.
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
        // An empty error means success, so the start value must be neither empty nor a real error;
        // otherwise the wait below would end before the transfer did.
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
    // The folder in the name must be missing as well, so the refusal has to come before any folder
    // is made; the "made" folder below checks the same for a reserved name.
    EXPECT_FALSE(QFileInfo::exists(inbox + "/big")) << "no room: nothing is made";
    EXPECT_FALSE(QFileInfo::exists(inbox + "/made"));
    EXPECT_FALSE(QFileInfo::exists(inbox + "/.tarnvel-peer-ABCDEFGHIJKL.part"));

    // The receiver keeps a failed record for each refusal.
    int failed = 0;
    for (const COneFileObj& obj : receiver->receiveDatas().at(0).fileObjs)
        failed += obj.state == COneFileObj::kFailed ? 1 : 0;
    // Of the 13 cases 3 are stored, which leaves 10 refusals, so a new refused case above has to
    // raise this number.
    EXPECT_EQ(failed, 10);
    EXPECT_FALSE(receiver->isInReceive());
}

TEST_F(PeerExchange, ADroppedSessionLeavesNoFileAndFailsOnBothSides)
{
    connectPeers();
    QTemporaryDir source;
    // 64 MiB gives the transfer enough length for the link to be cut while it is still under way.
    ASSERT_TRUE(testsupport::writeFile(source.filePath("big.bin"), QByteArray(64 * 1024 * 1024, 'z')));
    const platform::PeerID pad = sender->connectedPeers().at(0);
    ASSERT_TRUE(sender->sendOneFile(source.filePath("big.bin"), source.path(), "S", {pad}));
    // The cut must come after the receiver has begun. Cutting before that would leave it without a
    // record to look up below.
    ASSERT_TRUE(waitFor([&] { return receiver->isInReceive(); }));
    sender->session()->disconnect();
    COnePeerDatas& sent = sender->getOnePeerSendData(pad);
    ASSERT_TRUE(waitFor([&] { return sent.getOneFileObj("/big.bin")->state == COneFileObj::kFailed; }));
    ASSERT_TRUE(waitFor([&] { return !receiver->isInReceive(); }));
    // The same file has two keys: with the folder name "S" on the receiving side, and with just a
    // leading slash on the sending side.
    const COneFileObj& got = *receiver->receiveDatas()[0].getOneFileObj("S/big.bin");
    EXPECT_EQ(got.state, COneFileObj::kFailed);
    EXPECT_EQ(got.getStateName(), text("transFailed"));
    EXPECT_EQ(sent.getOneFileObj("/big.bin")->getStateName(), text("transFailed"));
    // Hidden files are included because the app's partial files begin with a dot and would
    // otherwise go unnoticed.
    EXPECT_TRUE(QDir(CFunction::getSaveOtherFilesPath("S")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // A failed transfer has to release the timer just as a finished one does, or the screen would
    // stay awake.
    EXPECT_FALSE(idleTimer->isIdleTimerDisabled());
}

TEST(PeerNames, TwoAppsOnOneMachineListUnderNamesOfTheirOwn)
{
    // Same user and machine, different home paths: the path is the one input that can tell these
    // two names apart.
    const QString a = CPeerConnectivityBase::deviceName("ann", "box", "/home/ann/.local/share/tarnvel");
    const QString b = CPeerConnectivityBase::deviceName("ann", "box", "/tmp/other-home");
    EXPECT_TRUE(a.startsWith("ann@box")) << a.toStdString();
    EXPECT_NE(a, b);
    // The same inputs give the same name again, so a device doesn't change its name from one start
    // to the next.
    EXPECT_EQ(a, CPeerConnectivityBase::deviceName("ann", "box", "/home/ann/.local/share/tarnvel"));
    // Without a user name the "@" goes too, and the name begins with the machine and a space.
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
    // The section may come up closed, with no rows to test. This handler is what the section's
    // header calls, and here it brings the rows in.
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
    // The nearby tab lists its devices in section 1, the others start at 0. The connected device
    // comes ticked in the picker, hence the checkmark there.
    const AccessoryCase cases[] = {
        {"peer list", &list, {0, 0}, Accessory::None},
        {"nearby tab", &tab, {1, 0}, Accessory::None},
        {"device picker", picker.get(), {0, 0}, Accessory::Checkmark},
        {"transfer states", state, {0, 0}, Accessory::DetailButton},
    };
    for (const AccessoryCase& c : cases) {
        SCOPED_TRACE(c.screen);
        platform::TableViewCell cell;
        // The rows are asked for directly, without a table, so three of the screens needn't be
        // shown at all.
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
    // The tap on the icon belongs to the menu alone; a selected row would mean that it also
    // counted as a tap on the record.
    EXPECT_FALSE(table->indexPathForSelectedRow().isValid());

    // The stored file deleted since: a tap on its row says the file is gone.
    ASSERT_TRUE(QFile::remove(CFunction::getSaveOtherFilesPath("S") + "/说明.txt"));
    const QRect row = table->rectForRowAtIndexPath({0, 0});
    ASSERT_FALSE(row.isEmpty());
    // Halfway between the icon's right edge and the row's, clear of the icon on one side and the
    // detail button on the other: with edges at 50 and 350 the tap lands at 200.
    testsupport::Finger tap(table->viewport(), QPoint((icon.right() + row.right()) / 2, row.center().y()));
    tap.lift();
    CMBProgressHUD* notice = nullptr;
    ASSERT_TRUE(waitFor([&] {
        notice = state->view()->findChild<CMBProgressHUD*>();
        return notice != nullptr;
    }));
    EXPECT_EQ(notice->labelText(), text("fileMissing").arg("说明.txt"));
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
            // Being visible to Qt isn't enough: the button must also have a part that nothing
            // clips away, and its title must fit its width, so a shortened "Done" counts as not
            // shown.
            if (b->isVisibleTo(top) && b->title() == title && !b->visibleRegion().isEmpty()
                && b->fontMetrics().horizontalAdvance(title) <= b->width())
                return b;
        }
        return nullptr;
    };
    QWidget* editBar = state->view()->findChild<QWidget*>("CPeerFileStateEditView");
    ASSERT_TRUE(editBar);
    // The second round starts from what the first left behind, so the order matters: "Done" can be
    // pressed only while editing.
    for (const bool editing : {true, false}) {
        SCOPED_TRACE(editing ? "to editing" : "back");
        platform::Button* button = shownButton(text(editing ? "edit" : "done"));
        ASSERT_TRUE(button);
        testsupport::tapAt(button);
        ASSERT_TRUE(waitFor([&] { return shownButton(text(editing ? "done" : "edit")) != nullptr; }));
        // With the new title in place, the old one must be gone, or the bar would show two buttons
        // at once.
        EXPECT_FALSE(shownButton(text(editing ? "edit" : "done")));
        EXPECT_EQ(editBar->isVisibleTo(top), editing);
    }
}
