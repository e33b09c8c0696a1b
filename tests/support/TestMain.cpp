// Entry point of every test executable: an offscreen application and a
// temporary home folder for each test.
#include "platform/widgets/Application.h"
#include "platform/core/Reachability.h"
#include "platform/core/PlatformPaths.h"
#include "tests/support/HomePerTest.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
        QApplication app(argc, argv);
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
