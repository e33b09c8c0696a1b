// The network's reachability asked without holding the main thread.
#include "platform/core/Reachability.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

using platform::Reachability;

TEST(Reachability, TheSystemIsAskedOffTheMainThreadAndAnsweredOnIt)
{
    Reachability::setForTesting(std::nullopt);
    QThread* main = QCoreApplication::instance()->thread();
    QObject context;
    std::optional<bool> answer;
    QThread* answeredOn = nullptr;
    Reachability::whenKnown(&context, [&](bool reachable) {
        answer = reachable;
        answeredOn = QThread::currentThread();
    });
    EXPECT_FALSE(answer.has_value()) << "answered within the call";
    ASSERT_TRUE(testsupport::waitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(answeredOn, main);
    EXPECT_EQ(*answer, Reachability::isReachable());
    // Where the system has the information, it was loaded elsewhere and
    // follows the system there.
    if (QNetworkInformation* info = QNetworkInformation::instance()) {
        EXPECT_NE(info->thread(), main);
    }

    // A context gone before the answer gets none; a later question is
    // answered as the first.
    bool late = false;
    std::optional<bool> again;
    {
        QObject gone;
        Reachability::whenKnown(&gone, [&](bool) { late = true; });
    }
    Reachability::whenKnown(&context, [&](bool reachable) { again = reachable; });
    ASSERT_TRUE(testsupport::waitFor([&] { return again.has_value(); }));
    EXPECT_FALSE(late);
    EXPECT_EQ(again, answer);
    Reachability::setForTesting(false);
}
