/*
 * Moves the process to a new temporary home when a test starts and back to its own when the test
 * ends.
 */
#include "tests/support/HomePerTest.h"

#include "platform/core/FileWriteQueue.h"
#include "platform/core/PlatformPaths.h"
#include "tests/support/TestSupport.h"

#include <QDir>

namespace testsupport {

// GoogleTest's listener list takes ownership of the appended object.
void HomePerTest::install(const QString& processHome)
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new HomePerTest(processHome));
}

void HomePerTest::OnTestStart(const ::testing::TestInfo&)
{
    m_Home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tarnvel-test-XXXXXX"));
    if (!m_Home->isValid()) {
        ADD_FAILURE() << "no temporary home: " << m_Home->errorString().toStdString();
        return;
    }
    platform::PlatformPaths::setHome(m_Home->path());
    seedHome();
}

void HomePerTest::OnTestEnd(const ::testing::TestInfo&)
{
    // Queued writes finish first, while the test's folder still exists and is still the home.
    platform::FileWriteQueue::waitForWrites();
    platform::PlatformPaths::setHome(m_ProcessHome);
    m_Home.reset();
}

} // namespace testsupport
