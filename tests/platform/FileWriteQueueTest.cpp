/*
 * Exercises the queue that writes files on a thread of its own, and the user defaults that save
 * through it. Both tests install a hook that runs before a write and notes the file and thread,
 * which is how order and threading become visible. The hook belongs to the whole queue and refers
 * to a test's local variables, so each test waits for its writes and then removes the hook before
 * it ends.
 */
#include "platform/core/AtomicFile.h"
#include "platform/core/FileWriteQueue.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QMutex>
#include <QSemaphore>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

using platform::FileWriteQueue;

namespace {
FileWriteQueue::Write content(const QByteArray& bytes)
{
    // The bytes are captured by value, because the write may run long after the caller's array is
    // gone.
    return [bytes](const QString& path) { return platform::AtomicFile::write(path, bytes); };
}
} // namespace

// Writes run off the asking thread in the order asked; one that waits
// behind a later write of the same file is dropped; a read waits for the
// file's writes; a failed write is told until one of that file succeeds.
TEST(FileWriteQueue, WritesRunInOrderOffTheCallerAndTheLastOfAFileWins)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath("a.plist");
    const QString b = dir.filePath("b.plist");
    // The first write signals `writing` when it has begun and then blocks on `go`, so the later
    // requests are sure to pile up behind a write under way.
    QSemaphore writing;
    QSemaphore go;
    QMutex lock;
    QStringList runs;
    QThread* const caller = QThread::currentThread();
    bool onCaller = false;
    FileWriteQueue::setBeforeWriteForTesting([&](const QString& path) {
        QMutexLocker locker(&lock);
        onCaller = onCaller || QThread::currentThread() == caller;
        runs << QDir(dir.path()).relativeFilePath(path);
        if (runs.size() == 1) {
            // The lock is let go before blocking, so that it guards only the shared notes and is
            // not held through the wait.
            locker.unlock();
            writing.release();
            go.tryAcquire(1, 10000); // a hang guard
        }
    });
    EXPECT_TRUE(FileWriteQueue::write(a, content("1")));
    ASSERT_TRUE(writing.tryAcquire(1, 10000));
    EXPECT_TRUE(FileWriteQueue::write(a, content("2")));
    EXPECT_TRUE(FileWriteQueue::write(b, content("b")));
    EXPECT_TRUE(FileWriteQueue::write(a, content("3")));
    go.release();
    EXPECT_EQ(testsupport::readFile(a), QByteArray("3"));
    FileWriteQueue::waitForWrites();
    FileWriteQueue::setBeforeWriteForTesting(nullptr);
    // "1" was already running when "2" was asked for, so it stays. "3" replaces the waiting "2"
    // but takes its own place after "b", giving a, b, a.
    EXPECT_EQ(runs, (QStringList{"a.plist", "b.plist", "a.plist"}));
    EXPECT_FALSE(onCaller);
    EXPECT_EQ(testsupport::readFile(b), QByteArray("b"));

    // The folder does not exist yet, so this write fails; once it is made, the same write succeeds
    // and clears the failure.
    const QString lost = dir.filePath("gone/c.plist");
    FileWriteQueue::write(lost, content("c"));
    FileWriteQueue::waitForFile(lost);
    EXPECT_TRUE(FileWriteQueue::lastWriteFailed(lost));
    EXPECT_FALSE(FileWriteQueue::lastWriteFailed(a));
    ASSERT_TRUE(QDir(dir.path()).mkdir("gone"));
    FileWriteQueue::write(lost, content("c"));
    FileWriteQueue::waitForFile(lost);
    EXPECT_FALSE(FileWriteQueue::lastWriteFailed(lost));
    EXPECT_EQ(testsupport::readFile(lost), QByteArray("c"));
}

// The user defaults are kept in memory and written by the queue, never on
// the thread that changes them; the file reads back as QSettings wrote it.
TEST(UserDefaults, ChangesAreWrittenOffTheCallerAndReadBack)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    const QString path = platform::UserDefaults::filePath();
    QThread* const caller = QThread::currentThread();
    std::atomic<int> writes{0};
    std::atomic<bool> onCaller{false};
    FileWriteQueue::setBeforeWriteForTesting([&](const QString& written) {
        if (written == path) {
            ++writes;
            onCaller = onCaller || QThread::currentThread() == caller;
        }
    });
    defaults.setValue("a", 1);
    defaults.setValue("group/x", "x");
    defaults.setValue("group/y", QByteArray("\0b", 2));
    // Extra slashes are dropped from a key: this one is found as "c/d" below and is stored under
    // that name.
    defaults.setValue("/c//d/", true);
    EXPECT_EQ(defaults.value("a"), QVariant(1));
    EXPECT_TRUE(defaults.contains("c/d"));
    defaults.remove("group");
    EXPECT_FALSE(defaults.contains("group/x"));
    EXPECT_FALSE(defaults.contains("group/y"));
    defaults.remove("nothing");
    FileWriteQueue::waitForFile(path);
    FileWriteQueue::setBeforeWriteForTesting(nullptr);
    // Only a lower bound holds here, since waiting writes of one file replace each other and their
    // number depends on timing.
    EXPECT_GE(writes.load(), 1);
    EXPECT_FALSE(onCaller.load());
    EXPECT_FALSE(FileWriteQueue::lastWriteFailed(path));

    const QSettings file(path, QSettings::IniFormat);
    EXPECT_EQ(file.allKeys(), QStringList({"a", "c/d"}));
    defaults.reset();
    // The values are converted before comparing because an INI file holds text, so a number or a
    // bool need not come back as its own type.
    EXPECT_EQ(defaults.value("a").toInt(), 1);
    EXPECT_TRUE(defaults.value("c/d").toBool());
    EXPECT_FALSE(defaults.value("group/x").isValid());
}
