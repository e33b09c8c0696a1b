#pragma once
#include <functional>
#include <optional>

class QObject;

namespace platform {

// Whether the system reports a way to the internet. Where the system cannot
// tell (no network-information backend), the answer is yes: a request that
// then fails costs nothing but its time-out.
class Reachability {
public:
    static bool isReachable();
    // The same answer, given to `then` in a later turn of the main thread
    // while `context` (an object of the main thread) lives. The system's
    // network information is loaded on a thread of its own the first time:
    // that takes tens of milliseconds, which the main thread does not wait for.
    static void whenKnown(QObject* context, std::function<void(bool reachable)> then);
    // Tests fix the answer; nullopt asks the system again. Every question is
    // counted so a test can see that one was asked.
    static void setForTesting(std::optional<bool> answer);
    static int questionsForTesting();
};

} // namespace platform
