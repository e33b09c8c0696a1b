// Entry point of every test executable: an offscreen application and a
// temporary home folder for this process.
#include "platform/PlatformPaths.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tarnvel-test-XXXXXX"));
    if (!home.isValid())
        return 2;
    platform::PlatformPaths::setHome(home.path());
    return RUN_ALL_TESTS();
}
