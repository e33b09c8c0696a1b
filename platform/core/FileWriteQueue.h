#pragma once
#include <QString>

#include <functional>

namespace platform {

// Small files of the app (settings, reading positions) written off the
// calling thread: a write flushed to a busy disk held the main thread for
// most of a second. Writes run one after another in the order asked; one
// still waiting when a later write of the same file is asked is dropped, as
// the later one replaces its content anyway. Once the application quits the
// queue is waited for and later writes run at once, as they do in a process
// without an application object.
class FileWriteQueue {
public:
    using Write = std::function<bool(const QString& path)>;

    // Queues write(path). True when queued; when run at once, its result.
    static bool write(const QString& path, Write write);
    // Until every write asked has run (tests; the app waits as it quits).
    static void waitForWrites();
    // Until the writes asked of that file have run, so that a read of it
    // sees the last of them.
    static void waitForFile(const QString& path);
    // Whether the last write of that file that ran failed.
    static bool lastWriteFailed(const QString& path);
    // Runs on the writing thread before each write (tests).
    static void setBeforeWriteForTesting(std::function<void(const QString& path)> hook);
};

} // namespace platform
