// Entry point of the engines' test executables: a GUI application without
// widgets, offscreen, and a temporary home folder for each test.
#include "platform/core/Reachability.h"
#include "platform/core/PlatformPaths.h"
#include "tests/support/HomePerTest.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef __GLIBC__
    // Large buffers go back to the system when freed, as in the app.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    // No test reaches the internet.
    platform::Reachability::setForTesting(false);
    int result = 2;
    {
        QGuiApplication app(argc, argv);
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
    // As the app ends: work a test left going may still be unwinding.
    std::fflush(nullptr);
    std::_Exit(result);
}
