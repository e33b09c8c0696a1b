/*
 * Starts the process, prepares its surroundings and runs the Qt event loop until it quits. The
 * arguments set up the home folder and the device before the globals load, and the main window is
 * handed to the device before launch and shown after it. SIGTERM and SIGINT enter the loop through
 * a socket pair, because terminate must run in normal code and not inside a signal handler.
 */
#include "foundation/CAppMain.h"

#include "foundation/CGlobals.h"
#include "platform/Application.h"
#include "platform/Device.h"
#include "platform/PlatformPaths.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalFds[2] = {-1, -1};

void onSignal(int)
{
    // The byte's value means nothing; its arrival wakes the notifier. write is async-signal-safe,
    // so it may be called here.
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalFds[0], &c, 1);
}

// Turns SIGTERM and SIGINT into an orderly quit of the event loop.
void installQuitSignals(QObject* owner)
{
    // Without the pair no handler is installed, and both signals keep their default action of
    // ending the process.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char c;
        [[maybe_unused]] ssize_t n = ::read(g_signalFds[1], &c, 1);
        platform::Application::shared().terminate();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

} // namespace

int CAppMain::run(int argc, char** argv)
{
    // Chromium does not start its sandbox as root; a value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX") && ::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnvel"));
    QApplication::setOrganizationName(QStringLiteral("Tarnvel"));
    const QStringList args = QApplication::arguments();
    platform::PlatformPaths::initHome(args);
    platform::Device::init(args);
    installQuitSignals(&app);
    // Loads global.plist, or creates it on the first launch.
    CGlobals::getGlobals();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tarnvel"));
    window.resize(platform::Device::defaultScreenSize(platform::Device::idiom()));
    auto* placeholder = new QLabel(QStringLiteral("Tarnvel"), &window);
    placeholder->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(placeholder);
    platform::Device::setMainWindow(&window);

    platform::Application::shared().launch(args);
    window.show();
    return app.exec();
}
