// Entry point of every test executable: an offscreen application and a
// temporary home folder for each test.
#include "platform/widgets/Application.h"
#include "platform/widgets/GuiApplication.h"
#include "platform/core/Reachability.h"
#include "platform/core/PlatformPaths.h"
#include "tests/support/HomePerTest.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen screen is 800 x 600 unless told otherwise, smaller than
    // a pad's window: a point of the window beyond it lies on no screen,
    // and what looks up the widget under a point there (a scroller handing
    // on a press it held back) finds none. A screen that holds every window.
    QTemporaryFile screens(QDir::tempPath() + QStringLiteral("/tarnvel-screens-XXXXXX.json"));
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && screens.open()) {
        screens.write(R"({"screens": [{"name": "tests", "x": 0, "y": 0, "width": 3840, "height": 2160,
                          "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screens.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    }
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    platform::Application::mapLargeAllocations();
    platform::Application::chooseMediaBackend();
    // The web views share their GL contexts with the app.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ::testing::InitGoogleTest(&argc, argv);
    // No test reaches the internet: the product server is asked only where a
    // test says so, and then on 127.0.0.1.
    platform::Reachability::setForTesting(false);
    int result = 2;
    {
        platform::GuiApplication app(argc, argv);
        platform::Application::useTouchStyle();
        // A home for what runs outside a test (a suite's set-up), then one
        // for each test.
        QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tarnvel-test-XXXXXX"));
        if (home.isValid()) {
            platform::PlatformPaths::setHome(home.path());
            testsupport::seedHome();
            testsupport::HomePerTest::install(home.path());
            result = RUN_ALL_TESTS();
        }
    }
    // As the app ends: a run a test left going may still be unwinding.
    platform::Application::exitProcess(result);
}
