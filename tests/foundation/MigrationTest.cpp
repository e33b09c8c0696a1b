// The after-update migration of older settings files and document folders,
// unreadable settings files, and the control values fetched at start.
#include "appearance/CSkinManager.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/engine/CGlobals.h"
#include "app/CUpdateNewVersionDo.h"
#include "app/CUseOpForCheckControlDatas.h"
#include "app/TarnvelAppDelegate.h"
#include "platform/widgets/Animation.h"
#include "platform/widgets/AlertController.h"
#include "platform/core/PlatformPaths.h"
#include "platform/core/Reachability.h"
#include "tests/support/LaunchedApp.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>

namespace {

QString docsFolder()
{
    return platform::PlatformPaths::documents();
}

// Runs Python with the document folder as argv[1].
testsupport::ProcessResult pythonInDocuments(const QString& code)
{
    return testsupport::python(QStringLiteral("import plistlib,sys,os\nd=sys.argv[1]\n") + code, {docsFolder()});
}

void freshDocuments()
{
    testsupport::resetHome();
    CGlobals::resetForTesting();
    CSkinManager::resetForTesting();
    for (platform::AlertController* alert : platform::AlertController::visibleAlerts())
        alert->pressAction(0);
}

// An installation of an older version: its settings record at data version v
// (a changed transition effect, a changed tab order), a changed background
// colour and the old other-files folder with one script.
void writeOldInstallation(int v)
{
    const auto r = pythonInDocuments(QStringLiteral(
        "plistlib.dump({'newVersionUpdate':%1,'effectSection':1,'effectType':7,'LanguageType':2},"
        "open(d+'/global.plist','wb'),fmt=plistlib.FMT_BINARY)\n"
        "plistlib.dump(['setImage','web'],open(d+'/globaltabbars.plist','wb'))\n"
        "plistlib.dump({'backGroundColor':[0.0,0.0,0.5]},open(d+'/skin.plist','wb'))\n"
        "os.makedirs(d+'/otherfiles')\n"
        "open(d+'/otherfiles/old.py','w').write('print(1)')\n").arg(v));
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
}

// "section type | tab,tab | background blue | data version" as Python reads the files.
QString stateAsPythonSees()
{
    const auto r = pythonInDocuments(QStringLiteral(
        "g=plistlib.load(open(d+'/global.plist','rb'))\n"
        "t=plistlib.load(open(d+'/globaltabbars.plist','rb'))\n"
        "s=plistlib.load(open(d+'/skin.plist','rb'))\n"
        "print('%d %d|%s|%.1f|%d'%(g['effectSection'],g['effectType'],','.join(t),s['backGroundColor'][2],"
        "g['newVersionUpdate']),end='')\n"));
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return QString::fromUtf8(r.out);
}

struct MigrationCase {
    int version;
    QString after; // stateAsPythonSees() after the migration
    bool folderMoved;
};

class MigrationFromVersion : public ::testing::TestWithParam<MigrationCase> {
protected:
    void SetUp() override { freshDocuments(); }
};

} // namespace

TEST_P(MigrationFromVersion, BringsTheInstallationToTheCurrentVersionOnce)
{
    const MigrationCase& c = GetParam();
    writeOldInstallation(c.version);

    CUpdateNewVersionDo::checkUpdateNewVersionDo();
    EXPECT_EQ(stateAsPythonSees(), c.after);
    EXPECT_EQ(QFileInfo::exists(docsFolder() + "/KeepData/otherfiles/old.py"), c.folderMoved);
    EXPECT_EQ(QFileInfo::exists(docsFolder() + "/otherfiles/old.py"), !c.folderMoved);

    // The next launch finds the current version and changes nothing.
    CGlobals::getGlobals()->setTabbarNames({"web"}, true);
    const QString before = stateAsPythonSees();
    CGlobals::resetForTesting();
    CUpdateNewVersionDo::checkUpdateNewVersionDo();
    EXPECT_EQ(stateAsPythonSees(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, MigrationFromVersion,
    ::testing::Values(
        // A new or very old installation: default tabs, effect 4 of family 0, the built-in look.
        MigrationCase{0, "0 4|pythonImage,web,nearFriendImage,setImage|1.0|8", true},
        MigrationCase{3, "1 7|pythonImage,web,nearFriendImage,setImage|1.0|8", true},
        // Version 5: the tab order is reset, the look stays.
        MigrationCase{5, "1 7|pythonImage,web,nearFriendImage,setImage|0.5|8", true},
        // Version 7: only the folder moves.
        MigrationCase{7, "1 7|setImage,web|0.5|8", true},
        MigrationCase{8, "1 7|setImage,web|0.5|8", false}),
    [](const auto& info) { return "Version" + std::to_string(info.param.version); });

TEST(Migration, FolderMovesOverAnEmptyFolderButNeverOverFiles)
{
    freshDocuments();
    writeOldInstallation(7);
    ASSERT_TRUE(QDir().mkpath(docsFolder() + "/KeepData/otherfiles"));
    CUpdateNewVersionDo::checkUpdateNewVersionDo();
    EXPECT_TRUE(QFileInfo::exists(docsFolder() + "/KeepData/otherfiles/old.py"));

    freshDocuments();
    writeOldInstallation(7);
    ASSERT_TRUE(testsupport::writeFile(docsFolder() + "/KeepData/otherfiles/new.py", "print(2)"));
    CUpdateNewVersionDo::checkUpdateNewVersionDo();
    EXPECT_TRUE(QFileInfo::exists(docsFolder() + "/otherfiles/old.py"));
    EXPECT_TRUE(QFileInfo::exists(docsFolder() + "/KeepData/otherfiles/new.py"));
    EXPECT_FALSE(QFileInfo::exists(docsFolder() + "/KeepData/otherfiles/old.py"));
}

TEST(Migration, OldFolderThatIsALinkMovesAsALink)
{
    freshDocuments();
    writeOldInstallation(7);
    // The old folder is a link to a folder outside the document folder.
    const QString outside = testsupport::home() + "/outside";
    ASSERT_TRUE(QDir().rename(docsFolder() + "/otherfiles", outside));
    ASSERT_TRUE(QFile::link(outside, docsFolder() + "/otherfiles"));
    CUpdateNewVersionDo::checkUpdateNewVersionDo();
    EXPECT_TRUE(QFileInfo(docsFolder() + "/KeepData/otherfiles").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + "/old.py"));
}

// Settings files that cannot be read are kept aside under a dated name, the
// defaults take their place, and the launch tells the user.
TEST(Migration, UnreadableSettingsFileIsKeptAsideAndReplacedByDefaults)
{
    platform::Animation::setEnabled(false);
    freshDocuments();
    const QVariantMap defaultSkin = CSkinManager::getSkinManager()->toPropertyList();
    const auto globalDefaults = [] {
        // A complete record of defaults is written in its place.
        const auto r = pythonInDocuments("g=plistlib.load(open(d+'/global.plist','rb'));print(g['newVersionUpdate'],g['consoleType'])");
        EXPECT_EQ(r.out.trimmed(), "8 2");
    };
    const struct {
        const char* name;
        QString file;
        QString code;
        std::function<void()> usesDefaults;
    } cases[] = {
        {"garbage", "global.plist", "open(d+'/global.plist','wb').write(b'\\x00\\xffnot a property list')", globalDefaults},
        {"cut short", "global.plist",
         "b=plistlib.dumps({'textFont':30,'newVersionUpdate':8},fmt=plistlib.FMT_BINARY)\n"
         "open(d+'/global.plist','wb').write(b[:len(b)//2])",
         globalDefaults},
        {"not a dictionary", "global.plist", "plistlib.dump(['textFont',30],open(d+'/global.plist','wb'))", globalDefaults},
        // A current record beside them: no migration puts the defaults back.
        {"tab order not a list", "globaltabbars.plist",
         "plistlib.dump({'newVersionUpdate':8},open(d+'/global.plist','wb'))\n"
         "plistlib.dump({'a':'setImage'},open(d+'/globaltabbars.plist','wb'))",
         [] { EXPECT_EQ(CGlobals::getGlobals()->getAllUseTabbar(), CGlobals::defaultTabbarNames()); }},
        {"skin cut short", "skin.plist",
         "plistlib.dump({'newVersionUpdate':8},open(d+'/global.plist','wb'))\n"
         "b=plistlib.dumps({'backGroundColor':[0.0,0.0,0.5],'textFont':30},fmt=plistlib.FMT_BINARY)\n"
         "open(d+'/skin.plist','wb').write(b[:len(b)-3])",
         [&defaultSkin] { EXPECT_EQ(CSkinManager::getSkinManager()->toPropertyList(), defaultSkin); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshDocuments();
        ASSERT_EQ(pythonInDocuments(c.code).exitCode, 0);
        const QByteArray original = testsupport::readFile(docsFolder() + "/" + c.file);

        CControllerManager::clearForTesting();
        TarnvelAppDelegate app;
        app.didFinishLaunching({});

        const QStringList aside = QDir(docsFolder()).entryList({c.file + ".unreadable-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(c.file) + R"(\.unreadable-\d{4}-\d\d-\d\d-\d{6}$)")
                        .match(aside[0])
                        .hasMatch())
            << aside[0].toStdString();
        EXPECT_EQ(testsupport::readFile(docsFolder() + "/" + aside[0]), original);
        c.usesDefaults();

        const QString kept = aside[0];
        EXPECT_TRUE(testsupport::waitFor([&kept] {
            for (platform::AlertController* alert : platform::AlertController::visibleAlerts())
                if (alert->message().remove(QChar(0x200B)).contains(kept))
                    return true;
            return false;
        }));
    }
    platform::Animation::setEnabled(true);
}

namespace {

// One product-server host on 127.0.0.1: answers every request with a fixed
// reply, or never answers. Keeps the request lines it was sent.
class ControlServer : public QTcpServer {
public:
    explicit ControlServer(QByteArray reply) : m_Reply(std::move(reply))
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = nextPendingConnection();
            ++connections;
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                m_Pending += s->readAll();
                if (!m_Pending.contains("\r\n\r\n"))
                    return;
                requests << QString::fromLatin1(m_Pending.left(m_Pending.indexOf("\r\n")));
                m_Pending.clear();
                if (m_Reply.isNull())
                    return;
                s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_Reply.size())
                         + "\r\nConnection: close\r\n\r\n" + m_Reply);
                s->disconnectFromHost();
            });
        });
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(serverPort()); }
    QStringList requests;
    int connections = 0;

private:
    QByteArray m_Reply;
    QByteArray m_Pending;
};

class ControlValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshDocuments();
        platform::Reachability::setForTesting(true);
        CGlobals::getGlobals()->setLanguageType(2, false);
    }
    void TearDown() override
    {
        platform::Reachability::setForTesting(false);
        CUseOpForCheckControlDatas::setTimeoutMsForTesting(60000);
        // A fetch of a failed test ends before the next test starts.
        testsupport::waitFor([] { return !CUseOpForCheckControlDatas::isFetching(); });
    }
    static bool fetchEnds()
    {
        return testsupport::waitFor([] { return !CUseOpForCheckControlDatas::isFetching(); });
    }
};

} // namespace

TEST_F(ControlValues, NextHostAfterANotFoundPageAndTheValuesStayUnsaved)
{
    ControlServer missing("<html><title>404 Not Found</title></html>");
    ControlServer server("a;;b;;c;;d;;1;;python.example.org;;https://python.example.org/news;;");
    CGlobals* g = CGlobals::getGlobals();
    g->setControlHosts({missing.host(), server.host()}, true);

    CUseOpForCheckControlDatas::checkAndGetTheControlDatas();
    ASSERT_TRUE(fetchEnds());

    EXPECT_EQ(missing.requests, QStringList{"GET /funcs/controldatas2.php?language=2 HTTP/1.1"});
    EXPECT_EQ(server.requests, QStringList{"GET /funcs/controldatas2.php?language=2 HTTP/1.1"});
    EXPECT_EQ(g->getIsUseWebApp(), 1);
    EXPECT_EQ(g->getMainUrl(), "http://python.example.org/indexen.html");
    EXPECT_EQ(g->getGZHUrl(), "https://python.example.org/news");
    // Never written: a new record from the file has the defaults.
    g->save();
    CGlobals::resetForTesting();
    EXPECT_EQ(CGlobals::getGlobals()->getIsUseWebApp(), 0);
    EXPECT_EQ(CGlobals::getGlobals()->getGZHUrl(), "");
}

TEST_F(ControlValues, SilentHostsTimeOutQuietlyAndTheDefaultsStay)
{
    ControlServer first{QByteArray()};
    ControlServer second{QByteArray()};
    CGlobals* g = CGlobals::getGlobals();
    g->setControlHosts({first.host(), second.host()}, false);
    const QString mainUrl = g->getMainUrl();
    const auto alerts = platform::AlertController::visibleAlerts().size();
    CUseOpForCheckControlDatas::setTimeoutMsForTesting(1000);

    CUseOpForCheckControlDatas::checkAndGetTheControlDatas();
    // The launch goes on while the request is out.
    EXPECT_TRUE(CUseOpForCheckControlDatas::isFetching());
    ASSERT_TRUE(fetchEnds());

    // Both hosts were asked, one after the other.
    EXPECT_TRUE(testsupport::waitFor([&] { return first.connections == 1 && second.connections == 1; }));
    EXPECT_EQ(g->getMainUrl(), mainUrl);
    EXPECT_EQ(g->getIsUseWebApp(), 0);
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(platform::AlertController::visibleAlerts().size(), alerts);
}

// The launch asks for the values once its window is on screen, not before.
TEST_F(ControlValues, TheLaunchAsksAfterItsWindowIsShown)
{
    ControlServer server("a;;b;;c;;d;;1;;launch.example.org;;https://launch.example.org/;;");
    testsupport::prepareLaunch(platform::Device::Idiom::Pad);
    CGlobals::getGlobals()->setControlHosts({server.host()}, true);
    auto app = std::make_unique<TarnvelAppDelegate>();
    app->didFinishLaunching({});
    EXPECT_FALSE(CUseOpForCheckControlDatas::isFetching());
    ASSERT_TRUE(app->m_Window() && app->m_Window()->isVisible());
    EXPECT_TRUE(testsupport::waitFor([&] { return server.requests.size() == 1; }));
    EXPECT_TRUE(fetchEnds());
    EXPECT_TRUE(CGlobals::getGlobals()->getMainUrl().contains(QLatin1String("//launch.example.org/")))
        << CGlobals::getGlobals()->getMainUrl().toStdString();
    testsupport::quitLaunchedApp(app);
}

TEST_F(ControlValues, NoNetworkNoRequest)
{
    ControlServer server("a;;b;;c;;d;;1;;x.example;;https://x.example/;;");
    CGlobals::getGlobals()->setControlHosts({server.host()}, false);
    platform::Reachability::setForTesting(false);
    CUseOpForCheckControlDatas::checkAndGetTheControlDatas();
    // The answer comes in a later turn of the main thread; the fetch ends there.
    EXPECT_TRUE(fetchEnds());
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_EQ(CGlobals::getGlobals()->getIsUseWebApp(), 0);
}

TEST_F(ControlValues, OnlyPresentAndValidPartsApply)
{
    struct Case {
        const char* document;
        int useWebApp;
        const char* mainHost;
        const char* gzh;
    };
    const Case cases[] = {
        // Seven parts: 4 and 5 are used, 6 is the last and is not.
        {"0;;1;;2;;3;;5;;seven.example;;https://seven.example/p", 5, "seven.example", ""},
        {"0;;1;;2;;3;;-1;;;;;;", 0, "tarnvel.org", ""},
        {"0;;1;;2;;3;;x;;a.example/path;;javascript:alert(1);;", 0, "tarnvel.org", ""},
        {"no parts at all", 0, "tarnvel.org", ""},
        // Part 4 counts from six parts on.
        {"0;;1;;2;;3;;2;;", 2, "tarnvel.org", ""},
        {"0;;1;;2;;3;;2", 0, "tarnvel.org", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        CGlobals::resetForTesting();
        CGlobals* g = CGlobals::getGlobals();
        g->setLanguageType(2, false);
        CUseOpForCheckControlDatas::applyControlDocument(QString::fromUtf8(c.document));
        EXPECT_EQ(g->getIsUseWebApp(), c.useWebApp);
        EXPECT_EQ(g->getMainUrl(), QStringLiteral("http://%1/indexen.html").arg(c.mainHost));
        EXPECT_EQ(g->getGZHUrl(), c.gzh);
    }
}
