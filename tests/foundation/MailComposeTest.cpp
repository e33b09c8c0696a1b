// Mail and messages handed to the desktop: every part its own argument, a
// link with every part encoded, hostile texts and addresses, attachments.
#include "appearance/CMBProgressHUD.h"
#include "appearance/CNotifyController.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForSendMail.h"
#include "foundation/shell/CUserOpForSendSms.h"
#include "platform/core/Device.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Label.h"
#include "platform/core/MailComposer.h"
#include "platform/core/PlatformPaths.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/ShellPages.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

using testsupport::text;

// Drives the compose helpers against one of two desktops and checks what reaches it. By default
// the fixture installs a recorder, whose installed, startAnswer and openAnswer fields steer the
// route a mail takes and whose started and opened lists keep what was handed over. Two tests take
// the recorder out again and run real processes inside an XdgDesktop, where the result arrives
// later and has to be waited for. The outcome for the user is read either from the notice or from
// the top alert, so an alert has to be dismissed before the next step looks for another.
class MailCompose : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetHome();
        CLanguageManager::setGlobalLanguageType(2);
        // The raw pointer is taken before the move, because install() receives the ownership and
        // the tests still have to set answers and read records.
        auto d = std::make_unique<platform::RecordingComposeDesktop>();
        desktop = d.get();
        platform::ComposeDesktop::install(std::move(d));
        window = std::make_unique<testsupport::ScreenWindow>(platform::Device::Idiom::Phone);
    }
    // The window goes first, while the recorder is still installed, so nothing it does on closing
    // reaches a real desktop.
    void TearDown() override
    {
        window.reset();
        platform::ComposeDesktop::install(nullptr);
    }

    static QString takeNotice() { return testsupport::takeNoticeOrToast(); }

    // Borrowed: the installed desktop owns the recorder. Do not use it once a test has called
    // install(nullptr).
    platform::RecordingComposeDesktop* desktop = nullptr;
    std::unique_ptr<testsupport::ScreenWindow> window;
};

// A desktop of the test's own for the real xdg-utils: XDG folders with or
// without a program for mailto links (a script that keeps the link it is
// given), and a web browser (another such script) that takes any link an
// opener hands it. Programs in `bin` come first on the PATH. The
// environment is restored as it goes.
class XdgDesktop {
public:
    // Both scripts are written in either case; the flag decides just whether the mailer is
    // registered for mailto. Without it the browser is still there, which is the situation where
    // an opener could fall back to it.
    explicit XdgDesktop(bool mailHandler)
    {
        const QString root = m_Dir.path();
        for (const char* sub : {"config", "data/applications", "bin"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
        script(QStringLiteral("mailer"), root + QStringLiteral("/mailed"));
        script(QStringLiteral("browser"), root + QStringLiteral("/browsed"));
        if (mailHandler) {
            // The opener replaces %u with the link, which so becomes the script's first argument.
            // Exec holds the full path, so finding the mailer does not depend on the PATH.
            testsupport::writeFile(root + QStringLiteral("/data/applications/mailer.desktop"),
                                   "[Desktop Entry]\nType=Application\nName=Mailer\nExec="
                                       + QFile::encodeName(bin(QStringLiteral("mailer")))
                                       + " %u\nMimeType=x-scheme-handler/mailto;\n");
            // The MimeType line above says that the mailer can take mailto links; this entry makes
            // it the default one.
            testsupport::writeFile(root + QStringLiteral("/config/mimeapps.list"),
                                   "[Default Applications]\nx-scheme-handler/mailto=mailer.desktop\n");
        }
        // The openers look for handlers only on a graphical desktop.
        set("DISPLAY", ":0");
        set("XDG_CURRENT_DESKTOP", "X-Generic");
        set("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
        set("XDG_CONFIG_DIRS", QFile::encodeName(root + QStringLiteral("/config")));
        set("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
        set("XDG_DATA_DIRS", QFile::encodeName(root + QStringLiteral("/data")));
        set("BROWSER", QFile::encodeName(bin(QStringLiteral("browser"))));
        set("PATH", QFile::encodeName(root + QStringLiteral("/bin")) + ":" + qgetenv("PATH"));
    }
    // Goes backwards so that a variable set twice would end with its oldest value. The body runs
    // before the members are destroyed, so the PATH no longer names the folder when m_Dir removes
    // it.
    ~XdgDesktop()
    {
        for (auto it = m_Saved.crbegin(); it != m_Saved.crend(); ++it) {
            // An unset variable is kept apart from an empty one: nullopt removes it again, an
            // empty value is written back as empty.
            if (it->second)
                qputenv(it->first.constData(), *it->second);
            else
                qunsetenv(it->first.constData());
        }
    }
    QString bin(const QString& name) const { return m_Dir.path() + QStringLiteral("/bin/") + name; }
    // The link a script was given; empty when it did not run.
    QByteArray mailed() const { return testsupport::readFile(m_Dir.path() + QStringLiteral("/mailed")).trimmed(); }
    QByteArray browsed() const { return testsupport::readFile(m_Dir.path() + QStringLiteral("/browsed")).trimmed(); }

private:
    // Writes a shell script that stores its first argument in the file keepsIn, replacing what an
    // earlier run left there.
    void script(const QString& name, const QString& keepsIn)
    {
        // The link is an argument of printf and not its format, so percent escapes such as %20 are
        // kept as they are. The newline added here is what trimmed() takes off on reading.
        testsupport::writeFile(bin(name), "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + QFile::encodeName(keepsIn) + "'\n");
        // Without the execute bit the script could not be started as a program.
        QFile::setPermissions(bin(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void set(const char* name, const QByteArray& value)
    {
        // The old value has to be saved before qputenv replaces it. This matters for PATH too,
        // whose new value contains the old one.
        m_Saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                                  : std::nullopt);
        qputenv(name, value);
    }
    QTemporaryDir m_Dir;
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_Saved;
};

TEST_F(MailCompose, HostileTextsStaySeparateArgumentsAndEncodedLinkParts)
{
    struct Case {
        const char* what;
        QString subject;
        QString body;
        QStringList attachments;
    };
    // Each text would change the mail if it were pasted in unencoded. In the second case, a bare &
    // in the subject would start a bcc item and the # would cut off the rest of the link as a
    // fragment.
    const QList<Case> cases = {
        {"quotes and a shell", "a \"b\" 'c' $(rm -rf ~) `x`; echo", "line one\nline two", {}},
        {"link syntax", "x?cc=evil@example.org&bcc=y@example.org#z", "%0A&body=other", {}},
        {"options", "--attach=/etc/passwd", "--bcc spy@example.org", {}},
        {"names with spaces", "Report", "", {"/tmp/my file \"1\".txt", "/tmp/-dash.py"}},
        {"unicode", "代码 🐍", "第一行\n第二行", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::MailMessage m{c.subject, {"me@example.org"}, {"cc@example.org"}, {}, c.body, c.attachments};
        const QStringList args = platform::MailComposer::xdgEmailArguments(m);
        // indexOf matches whole elements, so a subject that reads like an option is not mistaken
        // for one. If the option is missing, indexOf gives -1 and mid(-1, 2) yields at most one
        // element, so the comparison fails.
        EXPECT_EQ(args.mid(args.indexOf("--subject"), 2), (QStringList{"--subject", c.subject}));
        // An empty body leaves open whether --body is passed at all.
        if (!c.body.isEmpty()) {
            EXPECT_EQ(args.mid(args.indexOf("--body"), 2), (QStringList{"--body", c.body}));
        }
        for (const QString& file : c.attachments)
            EXPECT_EQ(args.at(args.indexOf(file) - 1), "--attach");
        EXPECT_EQ(args.last(), "me@example.org") << "the address comes after every option";

        const QUrl link = platform::MailComposer::mailtoUrl(m);
        ASSERT_TRUE(link.isValid());
        EXPECT_EQ(link.scheme(), "mailto");
        EXPECT_EQ(link.path(), "me@example.org");
        const QUrlQuery q(link);
        EXPECT_EQ(q.queryItemValue("subject", QUrl::FullyDecoded), c.subject);
        EXPECT_EQ(q.queryItemValue("cc", QUrl::FullyDecoded), "cc@example.org");
        // The body %0A&body=other has to come back letter for letter, so its percent sign must
        // travel as %25; otherwise it would decode to a line break. For an empty body a missing
        // item passes as well, since both give an empty string.
        EXPECT_EQ(q.queryItemValue("body", QUrl::FullyDecoded), c.body);
        // No case sets a blind copy, so a bcc item could come just from a subject or body that
        // broke out of its part.
        EXPECT_FALSE(q.hasQueryItem("bcc"));
    }
}

TEST_F(MailCompose, OnlyPlainAddressesAreHandedOver)
{
    for (const char* good : {"a@example.org", "first.last+tag@mail.example.org", "用户@example.org"})
        EXPECT_TRUE(platform::MailComposer::isPlainAddress(QString::fromUtf8(good))) << good;
    // The refused forms each carry something beyond one address: a leading dash reads as an
    // option, a ? opens the query of a link, a line break starts a new header, and a comma adds a
    // second recipient.
    for (const char* bad : {"", "example.org", "-x@example.org", "--attach=/etc/passwd", "a b@example.org",
                            "a@example.org?cc=b@example.org", "a@example.org\nBcc: b@example.org",
                            "\"x\"@example.org", "a@b@example.org", "a@exa mple.org", "a@example.org,b@example.org"})
        EXPECT_FALSE(platform::MailComposer::isPlainAddress(QString::fromUtf8(bad))) << bad;

    // With xdg-email present a start would be recorded, so the two empty lists below show that the
    // mail was refused on both routes.
    desktop->installed = {"xdg-email"};
    CUseOpForSendMail::showMailCompose("s", {"--bcc=spy@example.org"}, {}, {}, "b", false, nullptr);
    EXPECT_TRUE(desktop->started.isEmpty());
    EXPECT_TRUE(desktop->opened.isEmpty());
    EXPECT_EQ(takeNotice(), text("mailBadAddress"));
}

TEST_F(MailCompose, XdgEmailGetsTheBodyWithItsFooterAndTheFilesThatFit)
{
    const QString dir = platform::PlatformPaths::documents();
    const QString small = dir + "/notes \"1\".txt";
    const QString big = dir + "/big.bin";
    ASSERT_TRUE(testsupport::writeFile(small, "hello"));
    {
        // The block closes the file before the mail is composed. Its size of 20 * 1024 * 1024 =
        // 20971520 bytes is what matters, not its content.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(20 * 1024 * 1024)); // sparse
    }
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);

    desktop->installed = {"xdg-email"};
    CUseOpForSendMail::showMailCompose("Share", {}, {}, {}, "a b\nc", {small, big, dir + "/missing.txt"}, true,
                                       nullptr, picture);
    ASSERT_EQ(desktop->started.size(), 1);
    const auto& run = desktop->started.first();
    EXPECT_EQ(run.program, "/usr/bin/xdg-email");
    const QStringList& args = run.arguments;
    // If --body were missing, -1 + 1 = 0 would pick the first argument, and the check of the start
    // of the text would fail.
    const QString body = args.value(args.indexOf("--body") + 1);
    EXPECT_TRUE(body.startsWith("a b\nc\n\n" + text("myBestLove") + ": ")) << body.toStdString();
    EXPECT_FALSE(body.contains("<br>") || body.contains("&nbsp;")) << "plain text";
    QStringList attached;
    for (int i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--attach")
            attached << args[i + 1];
    // Four things are offered: the picture, the small file, the big one and one that does not
    // exist. The first two remain, with the picture in front.
    ASSERT_EQ(attached.size(), 2) << attached.join('|').toStdString();
    EXPECT_TRUE(attached[0].endsWith("/image.png"));
    // Reading the picture back shows that it was written to a file which still exists after the
    // call returns, as the mail program opens it later.
    EXPECT_EQ(QImage(attached[0]).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(attached[1], small);
    EXPECT_EQ(args.mid(args.size() - 2), (QStringList{"--attach", small})) << "no recipients after the options";
    EXPECT_EQ(takeNotice(), text("mailOpened")) << "handed over, not sent";
}

TEST_F(MailCompose, WithoutXdgEmailALinkAndWithoutAHandlerANotice)
{
    CUseOpForSendMail::showMailCompose(text("propose"), {"support@example.org"}, {}, {}, QString(), false, nullptr);
    ASSERT_EQ(desktop->opened.size(), 1);
    const QUrl link = desktop->opened.first();
    EXPECT_EQ(link.path(), "support@example.org");
    EXPECT_EQ(QUrlQuery(link).queryItemValue("subject", QUrl::FullyDecoded), text("propose"));
    // With no text of its own the mail consists of the footer, without its first two characters,
    // which in a mail with text set it apart from the body.
    EXPECT_EQ(QUrlQuery(link).queryItemValue("body", QUrl::FullyDecoded),
              CUseOpForSendMail::getSelfAppAdStr().mid(2));
    EXPECT_EQ(takeNotice(), text("mailOpened"));

    // Nothing to hand it to: an alert says so.
    desktop->openAnswer = false;
    CUseOpForSendMail::showMailCompose("s", {}, {}, {}, "b", false, nullptr);
    ASSERT_TRUE(testsupport::waitFor([] { return platform::AlertController::topAlert() != nullptr; }));
    EXPECT_EQ(platform::AlertController::topAlert()->message(), text("cannotSendMail"));
    // Waiting until the alert is gone matters: otherwise the next wait for an alert would be met
    // by this old one.
    platform::AlertController::topAlert()->pressAction(0);
    ASSERT_TRUE(testsupport::waitFor([] { return platform::AlertController::topAlert() == nullptr; }));
    desktop->installed = {"xdg-email"};
    // openAnswer is still false from above, so neither starting xdg-email nor opening a link
    // succeeds. This time there is a recipient, and the alert has to name it.
    desktop->startAnswer = false;
    CUseOpForSendMail::showMailCompose("s", {"support@example.org"}, {}, {}, "b", false, nullptr);
    ASSERT_TRUE(testsupport::waitFor([] { return platform::AlertController::topAlert() != nullptr; }));
    EXPECT_TRUE(platform::AlertController::topAlert()->message().contains("support@example.org"));
}

// xdg-email ends with an error when no mail program is set up (the real one
// answers 3 then): the user learns it in an alert that names the address to
// write to by hand. One that ends well hands the mail over.
TEST_F(MailCompose, AMailProgramMissingBehindXdgEmailIsSaidWithTheAddress)
{
    platform::ComposeDesktop::install(nullptr);
    // A mailto handler is registered in both rounds, so the exit status of the script alone makes
    // the difference. The script is found as xdg-email because bin comes first on the PATH.
    const XdgDesktop xdg(true);
    const QString script = xdg.bin("xdg-email");
    struct Case {
        const char* exit;
        bool alert;
    };
    for (const Case& c : {Case{"3", true}, Case{"0", false}}) {
        QFile::remove(script);
        ASSERT_TRUE(testsupport::writeFile(script, QByteArray("#!/bin/sh\nexit ") + c.exit + "\n"));
        ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        CUseOpForSendMail::showMailCompose(text("propose"), {"support@example.org"}, {}, {}, QString(), false,
                                           nullptr);
        if (c.alert) {
            ASSERT_TRUE(testsupport::waitFor([] { return platform::AlertController::topAlert() != nullptr; }));
            const QString message = platform::AlertController::topAlert()->message();
            EXPECT_TRUE(message.contains("support@example.org")) << message.toStdString();
            EXPECT_TRUE(message.startsWith(text("cannotSendMail"))) << message.toStdString();
            platform::AlertController::topAlert()->pressAction(0);
            ASSERT_TRUE(testsupport::waitFor([] { return platform::AlertController::topAlert() == nullptr; }));
            EXPECT_NE(takeNotice(), text("mailOpened"));
        } else {
            QString notice;
            // The lambda keeps the notice it took, so the check below compares that same value and
            // does not take a second one.
            ASSERT_TRUE(testsupport::waitFor([&] { return !(notice = takeNotice()).isEmpty(); }));
            EXPECT_EQ(notice, text("mailOpened"));
            EXPECT_EQ(platform::AlertController::topAlert(), nullptr);
        }
    }
}

// With the real xdg-utils: a desktop with no program for mailto links says
// so in an alert (naming the address), though a web browser would take the
// link; one with a mail program hands it the mail.
TEST_F(MailCompose, OnlyADesktopWithAMailProgramIsHandedTheMail)
{
    platform::ComposeDesktop::install(nullptr);
    for (const bool handler : {false, true}) {
        SCOPED_TRACE(handler ? "a mail program" : "no mail program");
        // Made anew in each round: the destructor restores the environment before the next one
        // saves it, and both link files start out absent.
        XdgDesktop xdg(handler);
        CUseOpForSendMail::showMailCompose(text("propose"), {"support@example.org"}, {}, {}, QString(), false,
                                           nullptr);
        if (!handler) {
            ASSERT_TRUE(testsupport::waitFor([] { return platform::AlertController::topAlert() != nullptr; }));
            const QString message = platform::AlertController::topAlert()->message();
            EXPECT_TRUE(message.startsWith(text("cannotSendMail"))) << message.toStdString();
            EXPECT_TRUE(message.contains("support@example.org")) << message.toStdString();
            platform::AlertController::topAlert()->pressAction(0);
            ASSERT_TRUE(testsupport::waitFor([] { return platform::AlertController::topAlert() == nullptr; }));
            EXPECT_NE(takeNotice(), text("mailOpened"));
            // The browser is set up in this round too, so an empty record shows that the mailto
            // link was not passed to it.
            EXPECT_EQ(xdg.browsed(), QByteArray());
        } else {
            QString notice;
            ASSERT_TRUE(testsupport::waitFor([&] { return !(notice = takeNotice()).isEmpty(); }));
            EXPECT_EQ(notice, text("mailOpened"));
            EXPECT_EQ(platform::AlertController::topAlert(), nullptr);
            // The mailer runs as a process of its own, so the notice can appear before its file is
            // written; hence a second wait.
            ASSERT_TRUE(testsupport::waitFor([&] { return !xdg.mailed().isEmpty(); }));
            EXPECT_TRUE(xdg.mailed().startsWith("mailto:support@example.org")) << xdg.mailed().constData();
            EXPECT_EQ(xdg.browsed(), QByteArray());
        }
    }
}

TEST_F(MailCompose, MessagesGoAsAnSmsLink)
{
    CUserOpForSendSms::showMesageCompose({"+49 170 1234567"}, "hi & bye\n?", nullptr);
    ASSERT_EQ(desktop->opened.size(), 1);
    const QUrl link = desktop->opened.first();
    EXPECT_EQ(link.scheme(), "sms");
    // The number keeps its plus sign and spaces as typed; the path is decoded for the comparison
    // because a space travels encoded in a link.
    EXPECT_EQ(link.path(QUrl::FullyDecoded), "+49 170 1234567");
    EXPECT_EQ(QUrlQuery(link).queryItemValue("body", QUrl::FullyDecoded), "hi & bye\n?");
    EXPECT_EQ(takeNotice(), text("smsOpened"));
    // A refused message is reported through the notice, unlike a refused mail, which raises an
    // alert.
    desktop->openAnswer = false;
    CUserOpForSendSms::showMesageCompose({}, "x", nullptr);
    EXPECT_EQ(takeNotice(), text("cannotSendSms"));
}

} // namespace
