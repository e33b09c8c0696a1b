// One side of the nearby-device benchmark, a separate process with its own
// home, on 127.0.0.1 in the loopback domain of TARNVEL_PEER_LOOPBACK.
//   tarnvel-peer-bench receive HOME   advertises, accepts, prints "stored PATH"
//   tarnvel-peer-bench send HOME FILE finds the receiver, sends the file into
//                                     "bench/", prints "sent SECONDS"
// The time runs from the first byte offered to the receiver's confirmation
// that the file is stored whole.
#include "platform/core/PeerSession.h"
#include "platform/core/PlatformPaths.h"
#include "transfer/screens/CPeerConnectivityBase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || (args[1] == "send" && args.size() < 4)) {
        std::fprintf(stderr, "usage: %s receive HOME | send HOME FILE\n", argv[0]);
        return 2;
    }
    platform::PlatformPaths::setHome(args[2]);
    CPeerConnectivityBase peer;
    platform::PeerSession* session = peer.session();
    if (args[1] == "receive") {
        session->setInvitationHandler([](const platform::PeerID&, const std::function<void(bool)>& answer) { answer(true); });
        QObject::connect(session, &platform::PeerSession::didFinishReceivingResource, &app,
                         [](const QString&, const platform::PeerID&, const QString& path, const QString& error) {
                             if (error.isEmpty())
                                 std::printf("stored %s\n", qPrintable(path));
                             else
                                 std::printf("failed %s\n", qPrintable(error));
                             std::fflush(stdout);
                         });
        // Ends when the sender leaves (after it has the confirmation).
        QObject::connect(session, &platform::PeerSession::peerChangedState, &app,
                         [](const platform::PeerID&, platform::PeerSession::State state) {
                             if (state == platform::PeerSession::State::NotConnected)
                                 QCoreApplication::exit(0);
                         });
        peer.serverStart();
        std::printf("ready\n");
        std::fflush(stdout);
        return app.exec();
    }
    const QString file = QFileInfo(args[3]).absoluteFilePath();
    platform::PeerBrowser browser(session->myPeerID(), CPeerConnectivityBase::kServiceType, session->network());
    QObject::connect(&browser, &platform::PeerBrowser::foundPeer, &app,
                     [session](const platform::PeerID& found) { session->invitePeer(found); });
    QElapsedTimer clock;
    QObject::connect(session, &platform::PeerSession::peerChangedState, &app,
                     [&](const platform::PeerID& to, platform::PeerSession::State state) {
                         if (state != platform::PeerSession::State::Connected)
                             return;
                         clock.start();
                         session->sendResourceAtURL(file, QStringLiteral("bench/") + QFileInfo(file).fileName(), to,
                                                    [&clock](const QString& error) {
                                                        if (error.isEmpty())
                                                            std::printf("sent %.3f\n", double(clock.nsecsElapsed()) / 1e9);
                                                        else
                                                            std::printf("failed %s\n", qPrintable(error));
                                                        std::fflush(stdout);
                                                        QCoreApplication::exit(error.isEmpty() ? 0 : 1);
                                                    });
                     });
    browser.startBrowsingForPeers();
    return app.exec();
}
