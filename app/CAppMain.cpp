#include "app/CAppMain.h"

#include "app/CAppInstance.h"
#include "app/CTestControl.h"
#include "app/TarnvelAppDelegate.h"
#include "foundation/shell/UncaughtExceptionHandler.h"
#include "platform/widgets/Window.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/GuiApplication.h"
#include "platform/core/Descriptors.h"
#include "platform/core/Device.h"
#include "platform/core/PlatformPaths.h"
#include "platform/widgets/UserNotificationCenter.h"
#include "foundation/engine/CLanguageManager.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalFds[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalFds[0], &c, 1);
}

// Turns SIGTERM and SIGINT into an orderly quit of the event loop, which
// the app may hold back once to ask the user (a text it could not keep).
void installQuitSignals(QObject* owner)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char c;
        [[maybe_unused]] ssize_t n = ::read(g_signalFds[1], &c, 1);
        platform::Application::shared().requestTermination();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

// A start from the desktop has no terminal: why it opened nothing also
// goes to the desktop's notifications.
void tellDesktop(const QString& key, const QString& reason)
{
    QString text = CLanguageManager::getGlobalValueByKey(key).arg(platform::PlatformPaths::home());
    if (!reason.isEmpty())
        text = text.arg(reason);
    platform::DBusUserNotificationCenter::showNow(QApplication::applicationName(), text);
}

} // namespace

int CAppMain::run(int argc, char** argv)
{
    // As many descriptors as the system allows: the transfer servers' clients
    // take theirs only while a reserve stays for the app's own work.
    platform::Descriptors::raiseLimit();
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX") && ::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    platform::Application::mapLargeAllocations();
    platform::Application::chooseMediaBackend();
    platform::GuiApplication app(argc, argv);
    platform::Application::useTouchStyle();
    QApplication::setApplicationName(QStringLiteral("Tarnvel"));
    QApplication::setOrganizationName(QStringLiteral("Tarnvel"));
    const QStringList args = QApplication::arguments();
    platform::PlatformPaths::initHome(args);
    platform::Device::init(args);
    installQuitSignals(&app);
    // One app per home folder: the app holds the home's lock for its whole
    // life; a start that cannot take it hands its files over and ends.
    const QStringList files = CAppInstance::filesFromArguments(args);
    CAppInstance instance;
    switch (instance.begin(files)) {
    case CAppInstance::Start::Run:
        break;
    case CAppInstance::Start::Handed:
        return 0;
    case CAppInstance::Start::NoAnswer:
        std::fprintf(stderr, "tarnvel: the Tarnvel that runs for %s does not answer; nothing was opened\n",
                     qPrintable(platform::PlatformPaths::home()));
        tellDesktop(QStringLiteral("appNoAnswer"), {});
        return 1;
    case CAppInstance::Start::NoSocket:
        std::fprintf(stderr, "tarnvel: a Tarnvel runs for %s, but %s; nothing was opened\n",
                     qPrintable(platform::PlatformPaths::home()), qPrintable(instance.error()));
        tellDesktop(QStringLiteral("appNoSocket"), instance.error());
        return 1;
    }

    TarnvelAppDelegate delegate;
    platform::Application::shared().setDelegate(&delegate);
    platform::Application::shared().launch(args);
    const bool listening = instance.listen([&delegate](const QStringList& paths) {
        if (!paths.isEmpty()) {
            delegate.openUrls(paths);
        } else if (platform::Window* win = delegate.m_Window()) {
            win->raise();
            win->activateWindow();
        }
    });
    if (!listening && !instance.error().isEmpty())
        std::fprintf(stderr, "tarnvel: later starts cannot hand files to this one: %s\n", qPrintable(instance.error()));
    if (!files.isEmpty())
        delegate.openUrls(files);
    UncaughtExceptionHandler::crashForTesting(args);
    CTestControl::startFromEnvironment(&app);
    const int code = app.exec();
    instance.close();
    platform::Application::shared().setDelegate(nullptr);
    return code;
}
