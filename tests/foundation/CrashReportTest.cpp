// A crashed child leaves a report in its home; the next launch in that home
// offers it once the main screen is up, and mails or discards it.
#include "appearance/DXAlertView.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CMainController.h"
#include "app/TarnvelAppDelegate.h"
#include "foundation/shell/UncaughtExceptionHandler.h"
#include "platform/widgets/Animation.h"
#include "platform/core/Device.h"
#include "platform/widgets/Label.h"
#include "platform/core/PlatformPaths.h"
#include "platform/widgets/Window.h"
#include "tests/support/LaunchedApp.h"
#include "tests/support/TestSupport.h"

#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Receives mailto URLs in place of a mail program. QDesktopServices calls the slot by its name, so
// this must be a QObject with Q_OBJECT, and the moc include at the end of the file must stay.
class MailCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

QString mailBody(const QUrl& url)
{
    // FullyDecoded turns the percent escapes back into plain characters, so the body can be
    // compared with the report text as it was written.
    return QUrlQuery(url).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
}

struct CrashCase {
    const char* name;
    const char* switchArg;
    QStringList expected; // lines the report must hold
    bool mail;            // "report" (else "quit")
};

class CrashReportTest : public ::testing::TestWithParam<CrashCase> {
protected:
    void SetUp() override
    {
        testsupport::prepareLaunch(platform::Device::Idiom::Phone);
        CLanguageManager::setGlobalLanguageType(CGlobals::getGlobals()->languageType());
        // The handler is set for the whole process and points at a member of this fixture, so
        // TearDown has to unset it before the catcher is destroyed.
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        // Signal dispositions belong to the process and would carry over into later tests;
        // clearing puts the default actions back.
        UncaughtExceptionHandler::clearSignalHandle();
        platform::Animation::setEnabled(true);
    }

    MailCatcher catcher;
};

TEST_P(CrashReportTest, ChildCrashLeavesAReportTheNextLaunchOffers)
{
    const CrashCase& c = GetParam();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The child gets its home by --home alone: the same folder in which this process then looks
    // for the report.
    env.remove("TARNVEL_HOME");
    child.setProcessEnvironment(env);
    child.start(testsupport::appPath(), {"--home", testsupport::home(), "--device", "phone", c.switchArg});
    ASSERT_TRUE(child.waitForFinished(testsupport::kHangGuardMs));
    // The process still ends by the fault's default action.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().constData();

    const QString crashFile = UncaughtExceptionHandler::crashFilePath();
    // Read before the launch below, which removes the file. This copy is what the handler's text
    // and the mail body are compared with.
    const QString report = QString::fromUtf8(testsupport::readFile(crashFile));
    EXPECT_TRUE(report.startsWith("deviceinfos:\nApp : Tarnvel 9.5(9.5)\nDevice : phone ")) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("\nOS Version : ")));
    for (const QString& line : c.expected)
        EXPECT_TRUE(report.contains(line)) << line.toStdString() << "\n" << report.toStdString();
    // Frames of the stack, from the program itself.
    EXPECT_TRUE(report.contains(QStringLiteral("bin/tarnvel("))) << report.toStdString();
    EXPECT_FALSE(QFile::exists(crashFile + ".part"));

    // The next launch takes the report, then offers it over the main screen.
    TarnvelAppDelegate app;
    app.didFinishLaunching({});
    EXPECT_FALSE(QFile::exists(crashFile));
    DXAlertView* alert = nullptr;
    // The alert comes in a later turn of the event loop. The lambda leaves it in the outer
    // pointer, which is not null once the wait succeeds.
    ASSERT_TRUE(testsupport::waitFor([&] {
        alert = app.m_Window()->findChild<DXAlertView*>();
        return alert != nullptr;
    }));
    EXPECT_EQ(alert->alertTitleLabel()->text(), QStringLiteral("Bug Report"));
    UncaughtExceptionHandler* handler = UncaughtExceptionHandler::getUncaughtExceptionHandler();
    EXPECT_EQ(handler->allValue(), report);
    EXPECT_FALSE(handler->dismissed());
    // Both buttons end the offer and set dismissed; the right one also opens the mail, the left
    // one opens no URL.
    if (c.mail)
        alert->rightBtnClicked();
    else
        alert->leftBtnClicked();
    EXPECT_TRUE(handler->dismissed());
    if (c.mail) {
        // An assertion, because first() must not be called on an empty list.
        ASSERT_EQ(catcher.urls.size(), 1);
        const QUrl url = catcher.urls.first();
        EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
        EXPECT_EQ(url.path(), QStringLiteral("support@tarnvel.org"));
        // Only the end is compared: the body begins with a thank-you text and a blank line, which
        // CrashReportMail checks in full.
        EXPECT_TRUE(mailBody(url).endsWith(report));
    } else {
        EXPECT_TRUE(catcher.urls.isEmpty());
    }
    // Offered once: the main screen appearing again shows nothing.
    const qsizetype shown = app.m_Window()->findChildren<DXAlertView*>().size();
    CControllerManager::getMainController()->viewDidAppear(false);
    EXPECT_EQ(app.m_Window()->findChildren<DXAlertView*>().size(), shown);
}

// The two cases pair the ways to crash with the ways to answer: a signal (11 is SIGSEGV on Linux)
// is mailed, an uncaught exception is discarded.
INSTANTIATE_TEST_SUITE_P(
    Crashes, CrashReportTest,
    ::testing::Values(CrashCase{"Fault", "--crash-for-testing", {QStringLiteral("\nSignal 11 was raised.\n")}, true},
                      CrashCase{"Exception", "--crash-for-testing=exception",
                                {QStringLiteral("\ncrash for testing\nstd::runtime_error\n")}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CrashReportMail, BodyKeepsEveryCharacterOfTheReport)
{
    CLanguageManager::setGlobalLanguageType(0);
    // Each special character would break an unescaped query: "&body=" would start a second body
    // after the "a", "#" would cut the rest off as a fragment, and "%25" would come back as "%"
    // alone.
    const QString report = QStringLiteral("a&body=b#c+d %25 e?f=g\n\tframe [0x1]\n中文");
    const QUrl url = UncaughtExceptionHandler::reportMailUrl(report);
    ASSERT_TRUE(url.isValid()) << url.errorString().toStdString();
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.fragment(), QString());
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Bug Report"));
    EXPECT_EQ(mailBody(url), CLanguageManager::getGlobalValueByKey(QStringLiteral("reportThanks")) + "\n\n" + report);
}

TEST(CrashHandler, KeepsAnIgnoredBrokenPipeAndClearRestoresDefaults)
{
    // With a null new action sigaction only reads the current one. The result serves only for
    // comparison with SIG_DFL and SIG_IGN.
    auto handlerOf = [](int sig) {
        struct sigaction sa {};
        ::sigaction(sig, nullptr, &sa);
        return sa.sa_handler;
    };
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    // Keeps the disposition found here, to be put back at the end: clearSignalHandle sets SIGPIPE
    // to the default even where it was ignored before.
    struct sigaction before {};
    ::sigaction(SIGPIPE, &ignore, &before);
    UncaughtExceptionHandler::startSignalHandle();
    // While SIGPIPE is ignored, a write to a closed pipe or socket fails with EPIPE and does not
    // end the process, so installing the crash handlers must not replace that.
    EXPECT_EQ(handlerOf(SIGPIPE), SIG_IGN);
    for (int sig : {SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS})
        EXPECT_NE(handlerOf(sig), SIG_DFL) << sig;
    UncaughtExceptionHandler::clearSignalHandle();
    for (int sig : {SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS, SIGPIPE})
        EXPECT_EQ(handlerOf(sig), SIG_DFL) << sig;
    ::sigaction(SIGPIPE, &before, nullptr);
}

} // namespace

#include "CrashReportTest.moc"
