// Raw peers join the app's peer session on 127.0.0.1 and send frame streams,
// whole or damaged, then hang up. Files may land only in the receiving
// folder, each stream ends with the link closed, and the next peer is served.
#include "foundation/ui/CFunction.h"
#include "platform/core/PeerWire.h"
#include "tests/support/PeerFrames.h"
#include "tests/support/TestSupport.h"
#include "transfer/screens/CPeerConnectivityBase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using testsupport::waitFor;

namespace {

// Puts the app's own peer object on the loopback and lets bare sockets join it with hand-built
// frames, so a test controls each byte sent. The session's signals fill messages and stored, which
// a test compares with what lies on disk.
class PeerDamagedStream : public ::testing::Test {
protected:
    // The home is reset before the receiver is made and before the inbox is looked up, so both
    // belong to an empty home. The fresh UUID as domain is shared with no other run.
    void SetUp() override
    {
        testsupport::resetHome();
        platform::PeerNetwork network;
        network.loopbackOnly = true;
        network.domain = QUuid::createUuid().toString(QUuid::WithoutBraces);
        receiver = std::make_unique<CPeerConnectivityBase>(network);
        // Answers yes at once, so a raw peer joins by its invite frame alone and no alert has to
        // be pressed.
        receiver->session()->setInvitationHandler(
            [](const platform::PeerID&, const std::function<void(bool)>& answer) { answer(true); });
        receiver->serverStart();
        ASSERT_TRUE(receiver->isOpenServer());
        // The canonical form has no links and no trailing slash, which the prefix comparisons
        // below depend on. It is empty for a folder that doesn't exist, and the next line stops
        // the test in that case.
        inbox = QFileInfo(CFunction::getSaveOtherFilesPath()).canonicalFilePath();
        ASSERT_FALSE(inbox.isEmpty());
        QObject::connect(receiver->session(), &platform::PeerSession::didReceiveData, receiver.get(),
                         [this](const QByteArray& bytes, const platform::PeerID&) { messages << bytes; });
        QObject::connect(receiver->session(), &platform::PeerSession::didFinishReceivingResource, receiver.get(),
                         [this](const QString&, const platform::PeerID&, const QString& path, const QString&) {
                             // Finishes without a path are left out, so stored lists just the
                             // files the session claims to have kept.
                             if (!path.isEmpty())
                                 stored << path;
                         });
    }

    // Compares uids because the raw peers all join under the same display name, "raw".
    bool joined(const QString& uid) const
    {
        for (const platform::PeerID& peer : receiver->session()->connectedPeers())
            if (peer.uid == uid)
                return true;
        return false;
    }

    // Joins as a new peer, sends the bytes, hangs up and waits until the
    // session has let the link go.
    void sendAndHangUp(const QString& uid, const QByteArray& bytes)
    {
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, receiver->session()->listeningPort());
        ASSERT_TRUE(waitFor([&] { return raw.state() == QAbstractSocket::ConnectedState; }));
        raw.write(peerframes::invite(uid.toUtf8(), "raw"));
        // The stream may go out only after the join. Sent earlier, its damage could hit the
        // handshake, and the wait for !joined() further down would pass at once for a peer that
        // was never in.
        ASSERT_TRUE(waitFor([&] { return joined(uid); }));
        raw.write(bytes);
        // Qt sends what is still buffered before it closes, so the receiver can get the stream up
        // to its end and then sees the hang-up.
        raw.disconnectFromHost();
        // Both conditions are needed: the peer is off the list, and no receive is left open that
        // would count against the next peer.
        ASSERT_TRUE(waitFor([&] { return !joined(uid) && !receiver->isInReceive(); })) << "the link never closed";
        // The receiving side may drop the link while bytes are still unsent here. Aborting
        // discards them, so the socket doesn't linger in its closing state.
        if (raw.state() != QAbstractSocket::UnconnectedState)
            raw.abort();
    }

    // Every file below the home folder but the receiving folder's.
    QStringList filesOutsideInbox() const
    {
        // Lists folders and hidden entries as well as files, so a stray folder also counts. Links
        // are listed but not followed, since the iterator isn't told to.
        QStringList out;
        QDirIterator it(testsupport::home(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QFileInfo(it.next()).absoluteFilePath();
            // The slash is part of the prefix so that a sibling with a longer name isn't taken for
            // the inbox: with "/h/other" as inbox, "/h/other2/x" is still reported.
            if (path != inbox && !path.startsWith(inbox + QLatin1Char('/')))
                out << path;
        }
        // QDirIterator promises no order, and the lists taken before and after are compared
        // element by element.
        out.sort();
        return out;
    }

    std::unique_ptr<CPeerConnectivityBase> receiver;
    QString inbox;
    QList<QByteArray> messages;
    QStringList stored;
};

} // namespace

// Streams made from a fixed seed: resources under hostile names (climbing,
// absolute, through a link, with NUL, very long), chunks of unknown,
// finished and refused resources and past the announced size, lying and
// capped lengths, bursts, then damage and a cut.
TEST_F(PeerDamagedStream, RandomlyDamagedStreamsLandNothingOutsideAndLeaveTheSessionServing)
{
    using namespace peerframes;
    QTemporaryDir outside;
    // Gives the names under "link/" a way out of the inbox that a check of the text alone would
    // not notice.
    ASSERT_TRUE(QFile::link(outside.path(), inbox + "/link"));
    // Taken after the set-up, so entries the app makes in its home by itself are in both lists.
    const QStringList before = filesOutsideInbox();
    // Names holding a NUL are built with their length, because a plain literal would end at the
    // first one: "nul\0.txt" is 8 bytes, not 3. The length 0xffff is the largest that two bytes
    // can hold.
    const QByteArray names[] = {
        "a.txt",
        "sub/b.txt",
        "../up.txt",
        "../../up.txt",
        "../../../../up.txt",
        "sub/../../climb.txt",
        "./dot.txt",
        "a//b.txt",
        "",
        QByteArray("nul\0.txt", 8),
        QByteArray("sub/\0/../x.txt", 14),
        QFile::encodeName(outside.path()) + "/absolute.txt",
        "link/through.txt",
        "trailing/",
        QByteArray(300, 'l'),
        QByteArray(0xffff, 'n'),
        "新/文件 😀.txt",
    };
    // All runs draw from this one generator. To see run 57 again, runs 0 to 56 must go first, and
    // one more or one fewer draw anywhere changes the streams after it.
    Noise noise(20261215);
    for (int run = 0; run < 100; ++run) {
        QByteArray stream;
        for (int i = 0, n = 1 + int(noise.below(16)); i < n; ++i) {
            // With just three ids the steps of a stream keep meeting on the same resource: a
            // second start for an open one, or chunks after its end.
            const quint32 id = noise.below(3);
            switch (noise.below(10)) {
            case 0:
                stream += frame(4, noise.bytes(noise.below(100)));
                break;
            case 1:
            case 2: {
                // Mostly a whole resource: start, its chunks, end.
                const quint64 size = noise.below(3) ? noise.below(200) : noise.size();
                // The announced size and the bytes that follow are chosen apart. A size above 200
                // still gets at most 200 bytes plus the extra, so such a resource can end far
                // short of what it promised.
                stream += start(id, size, names[noise.below(std::size(names))]);
                // One time in four up to 19 bytes are added past the size. With size 150 and 12
                // extra, 162 bytes go out as chunks of 64, 64 and 34, and the last one runs over
                // the announced end.
                const QByteArray bytes = noise.bytes(quint32(qMin<quint64>(size, 200)) + (noise.below(4) == 0 ? noise.below(20) : 0));
                for (qsizetype at = 0; at < bytes.size(); at += 64)
                    stream += chunk(id, bytes.mid(at, 64));
                // One time in four the end frame is missing, so the resource is still open when
                // the next step or the hang-up comes.
                if (noise.below(4))
                    stream += end(id);
                break;
            }
            case 3:
                stream += chunk(id, noise.bytes(noise.below(300)));
                break;
            case 4:
                stream += end(id);
                break;
            case 5: // done and fail frames, whole or not
                stream += frame(quint8(8 + noise.below(2)),
                                num(id, 4) + (noise.below(2) ? text(noise.bytes(noise.below(20))) : noise.bytes(noise.below(3))));
                break;
            case 6:
                stream += frame(quint8(noise.below(256)), noise.bytes(noise.below(16)));
                break;
            case 7:
                // The length in the head is drawn apart from the 0 to 31 bytes that follow it, so
                // the reader may take later frames for the rest of this body.
                stream += head(quint8(noise.below(256)), noise.length()) + noise.bytes(noise.below(32));
                break;
            case 8:
                // From 1 to 200 frames without a body, back to back, so many frames can arrive in
                // a single read.
                for (int k = 0, burst = 1 + int(noise.below(200)); k < burst; ++k)
                    stream += frame(noise.below(2) ? 4 : 200, {});
                break;
            default:
                // Gives ids 7 to 9, which no start in this loop uses, so unless the damage alters
                // them these chunks belong to nothing.
                stream += chunk(id + 7, noise.bytes(noise.below(64)));
                break;
            }
        }
        // Applied to the finished stream, so the damage can fall on heads and lengths as well as
        // on contents.
        noise.damage(stream);
        SCOPED_TRACE(run);
        // An ASSERT inside the helper returns from the helper alone. This wrapper is what ends the
        // test at the first run whose link doesn't close.
        ASSERT_NO_FATAL_FAILURE(sendAndHangUp(QStringLiteral("raw-%1").arg(run), stream));
    }

    EXPECT_EQ(filesOutsideInbox(), before);
    EXPECT_TRUE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    // filesOutsideInbox() sees no further than the home, while a name such as "../../../../up.txt"
    // may climb above it, so each climbing target is looked up by itself. cleanPath works on the
    // text alone: "link/through.txt" stays inside by this measure and is covered by the empty
    // outside folder.
    for (const QByteArray& name : names) {
        const QString climbed = QDir::cleanPath(inbox + QLatin1Char('/') + QString::fromUtf8(name));
        if (climbed != inbox && !climbed.startsWith(inbox + QLatin1Char('/'))) {
            EXPECT_FALSE(QFileInfo::exists(climbed)) << climbed.toStdString();
        }
    }
    // Resolving links shows where the file really lies. A path that was reported but doesn't exist
    // resolves to an empty string and fails here too.
    for (const QString& path : std::as_const(stored))
        EXPECT_TRUE(QFileInfo(path).canonicalFilePath().startsWith(inbox + QLatin1Char('/'))) << path.toStdString();
    // The names begin with a dot, so without the Hidden flag the iterator would find none of them
    // and the check would pass for nothing.
    QDirIterator parts(inbox, {QStringLiteral(".tarnvel-*")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    EXPECT_FALSE(parts.hasNext()) << "a partial file was left: " << parts.next().toStdString();

    // A well-behaved peer after them is served whole.
    stored.clear();
    // Both lists still hold what the damaged streams brought in; the exact comparisons below need
    // them empty.
    messages.clear();
    // The announced 6 bytes are "abc" and "def" in two chunks, so a whole file shows that the
    // session still joins chunks, makes the "fine" folder and delivers a message.
    sendAndHangUp(QStringLiteral("fine"), frame(4, "hello") + start(1, 6, "fine/whole.txt") + chunk(1, "abc")
                                              + chunk(1, "def") + end(1));
    EXPECT_EQ(messages, QList<QByteArray>{"hello"});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0), inbox + "/fine/whole.txt");
    EXPECT_EQ(testsupport::readFile(stored.at(0)), "abcdef");
}
