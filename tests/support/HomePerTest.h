#pragma once
// Gives every test of a test process a fresh temporary home, made before the
// test's fixture and removed after it: a suite's tests share a process, not
// their files.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

class HomePerTest : public ::testing::EmptyTestEventListener {
public:
    // Appends the listener to GoogleTest's; call after InitGoogleTest. Between
    // tests the home is processHome again.
    static void install(const QString& processHome);

    void OnTestStart(const ::testing::TestInfo&) override;
    void OnTestEnd(const ::testing::TestInfo&) override;

private:
    explicit HomePerTest(const QString& processHome) : m_ProcessHome(processHome) {}

    QString m_ProcessHome;
    std::unique_ptr<QTemporaryDir> m_Home;
};

} // namespace testsupport
