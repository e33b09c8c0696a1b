// Two app processes with homes of their own find each other on 127.0.0.1;
// one invites, the other accepts, and a folder chosen on the nearby tab
// arrives whole on the other side. The test drives both through the apps'
// test remote (TARNVEL_TEST_CONTROL).
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "tests/support/ControlledApp.h"
#include "tests/support/FileHashes.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <memory>

using testsupport::hashesBelow;
using testsupport::text;
using testsupport::waitFor;

namespace {

// One app process in a home of its own, answering the test's commands.
class RemoteApp {
public:
    RemoteApp(const QString& peerName, const QString& domain) : m_Name(peerName)
    {
        m_Server.listen(m_Control.filePath(QStringLiteral("control")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TARNVEL_LANGUAGES", "en-GB");
        env.insert("TARNVEL_PEER_LOOPBACK", domain);
        env.insert("TARNVEL_PEER_NAME", peerName);
        env.insert("TARNVEL_TEST_CONTROL", m_Server.fullServerName());
        env.remove("TARNVEL_HOME");
        m_Process.setProcessEnvironment(env);
        m_Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~RemoteApp()
    {
        if (m_Process.state() != QProcess::NotRunning) {
            m_Process.kill();
            m_Process.waitForFinished(testsupport::kHangGuardMs);
        }
    }

    QString home() const { return m_Home.path(); }
    // A path of the test's own home, moved into this app's home.
    QString inHome(const QString& ownPath) const
    {
        return QDir(home()).filePath(QDir(testsupport::home()).relativeFilePath(ownPath));
    }

    bool start()
    {
        m_Process.start(testsupport::appPath(), {"--home", home(), "--device", "phone"});
        if (!waitFor([&] { return m_Server.hasPendingConnections() || m_Process.state() == QProcess::NotRunning; }))
            return false;
        m_Link.reset(m_Server.nextPendingConnection());
        return m_Link != nullptr;
    }

    // Presses what is shown as `label` once it is on screen; on failure, says
    // what was there instead.
    ::testing::AssertionResult tap(const QString& label) { return until("tap " + label); }
    ::testing::AssertionResult shown(const QString& label) { return until("shown " + label); }

    // Ends the app as the desktop does; true for a clean exit.
    bool quit()
    {
        m_Process.terminate();
        return m_Process.waitForFinished(testsupport::kHangGuardMs) && m_Process.exitStatus() == QProcess::NormalExit
            && m_Process.exitCode() == 0;
    }

private:
    ::testing::AssertionResult until(const QString& command)
    {
        if (waitFor([&] { return ask(command) == "ok"; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << m_Name.toStdString() << ": " << command.toStdString() << " failed; on screen: "
                                             << ask(QStringLiteral("labels")).toStdString();
    }

    QByteArray ask(const QString& line) { return askRemote(m_Link.get(), line).trimmed(); }

    QString m_Name;
    QTemporaryDir m_Home;
    QTemporaryDir m_Control;
    QLocalServer m_Server;
    std::unique_ptr<QLocalSocket> m_Link;
    QProcess m_Process;
};

} // namespace

TEST(PeerApps, TwoAppsInTheirOwnHomesExchangeAFolder)
{
    CLanguageManager::setGlobalLanguageType(2);
    const QString domain = QUuid::createUuid().toString(QUuid::WithoutBraces);
    RemoteApp sender(QStringLiteral("phone-a"), domain);
    RemoteApp receiver(QStringLiteral("pad-b"), domain);

    // The folder to send sits among the sender's scripts.
    const QString folder = sender.inHome(CFunction::getSaveGroupPath(QStringLiteral("script"))) + "/项目 😀";
    const QList<QPair<QString, QByteArray>> files = {
        {"说明 ✨.txt", "你好，世界\n"},
        {"层 1/代码 🐍.py", "print('hi')\n"},
        {"层 1/子/空.bin", QByteArray()},
        {"层 1/子/data.bin", QByteArray(70000, '\x5a') + QByteArray("\0\1\2", 3)},
    };
    for (const auto& [name, bytes] : files)
        ASSERT_TRUE(testsupport::writeFile(folder + "/" + name, bytes));

    ASSERT_TRUE(receiver.start());
    ASSERT_TRUE(sender.start());

    // The receiver advertises from its nearby tab.
    ASSERT_TRUE(receiver.tap(text("shenbinyou")));
    ASSERT_TRUE(receiver.tap("m_ServerSwitch"));

    // The sender finds it in its list and invites it; the receiver accepts.
    ASSERT_TRUE(sender.tap(text("shenbinyou")));
    ASSERT_TRUE(sender.tap("m_ClientToServerButton"));
    ASSERT_TRUE(sender.tap("pad-b"));
    ASSERT_TRUE(receiver.tap(text("nearAccept")));
    ASSERT_TRUE(sender.tap(text("goBack")));
    // Connected: the receiver is listed on the sender's tab.
    ASSERT_TRUE(sender.shown("pad-b"));

    // The left menu's Send, the folder, edit, select all, send, to the
    // preselected device.
    ASSERT_TRUE(sender.tap("m_LeftPopMenuButtonItem"));
    ASSERT_TRUE(sender.tap(text("sendFiles")));
    ASSERT_TRUE(sender.tap("项目 😀"));
    ASSERT_TRUE(sender.tap(text("edit")));
    ASSERT_TRUE(sender.tap("selectall"));
    ASSERT_TRUE(sender.tap("sendFiles"));
    ASSERT_TRUE(sender.tap(text("send")));

    // Everything arrives under one "send"+date folder of the receiver's
    // other files.
    const QString otherFiles = receiver.inHome(CFunction::getSaveOtherFilesPath());
    const QMap<QString, QByteArray> expected = hashesBelow(folder);
    QString arrivedIn;
    ASSERT_TRUE(waitFor([&] {
        const QStringList found = QDir(otherFiles).entryList({text("send") + "*"}, QDir::Dirs | QDir::NoDotAndDotDot);
        arrivedIn = found.size() == 1 ? otherFiles + "/" + found.first() : QString();
        return !arrivedIn.isEmpty() && hashesBelow(arrivedIn).size() == expected.size();
    }));
    EXPECT_EQ(hashesBelow(arrivedIn), expected);
    EXPECT_EQ(expected.size(), files.size());

    EXPECT_TRUE(sender.quit());
    EXPECT_TRUE(receiver.quit());
}
