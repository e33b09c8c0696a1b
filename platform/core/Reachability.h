#pragma once
#include <optional>

namespace platform {

// Whether the system reports a way to the internet. Where the system cannot
// tell (no network-information backend), the answer is yes: a request that
// then fails costs nothing but its time-out.
class Reachability {
public:
    static bool isReachable();
    // Tests fix the answer; nullopt asks the system again. Every question is
    // counted so a test can see that one was asked.
    static void setForTesting(std::optional<bool> answer);
    static int questionsForTesting();
};

} // namespace platform
