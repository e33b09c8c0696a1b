#include "foundation/CUpdateNewVersionDo.h"
#include "platform/PropertyList.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Starts the real executable offscreen in its own home; returns once it is up.
bool startApp(QProcess& app, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("TARNVEL_HOME");
    app.setProcessEnvironment(env);
    app.start(testsupport::appPath(), {"--home", home, "--device", "phone"});
    return app.waitForStarted(testsupport::kHangGuardMs);
}

} // namespace

TEST(AppStart, CreatesSettingsAndQuitsCleanlyOnSigterm)
{
    QTemporaryDir home;
    QProcess app;
    ASSERT_TRUE(startApp(app, home.path()));
    const QString global = home.path() + "/Documents/global.plist";
    // The first launch's work is done once the settings carry its version mark.
    ASSERT_TRUE(testsupport::waitFor([&] {
        const std::optional<QVariant> settings = platform::PropertyList::readFile(global);
        return settings && settings->toMap().value("newVersionUpdate").toInt() == CUpdateNewVersionDo::kDataVersion;
    })) << app.readAllStandardError().constData();
    const auto r = testsupport::python("import plistlib,sys;d=plistlib.load(open(sys.argv[1],'rb'));print(d['textFont'],d['consoleType'])",
                                       {global});
    // A new installation starts in the built-in theme: code font 15 on a phone.
    EXPECT_EQ(r.out.trimmed(), QByteArray("15 2"));
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(testsupport::kHangGuardMs));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

TEST(AppStart, StartsWithATruncatedSettingsFile)
{
    QTemporaryDir home;
    QDir().mkpath(home.path() + "/Documents");
    testsupport::writeFile(home.path() + "/Documents/global.plist", QByteArray("bplist00\x01\x02\x03", 11));
    QProcess app;
    ASSERT_TRUE(startApp(app, home.path()));
    // The version check rewrites the record once the app is up: defaults
    // replaced the bad file and it is still running.
    const QString global = home.path() + "/Documents/global.plist";
    ASSERT_TRUE(testsupport::waitFor([&] { return testsupport::readFile(global).size() > 100; }));
    EXPECT_EQ(app.state(), QProcess::Running);
    // The quit signals are caught before the settings are read: a SIGTERM
    // now waits for the event loop and quits it.
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(testsupport::kHangGuardMs));
    EXPECT_EQ(app.exitCode(), 0);
}
