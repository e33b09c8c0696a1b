// Writers of a user's file killed half-way: the old content stays under the
// final name, and what the killed run wrote is at most one partial entry.
#include "platform/core/AtomicFile.h"
#include "platform/core/PartialFile.h"
#include "platform/core/PropertyList.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Runs the writer in a forked child whose files may not grow past `limit`
// bytes: the kernel ends it with SIGXFSZ in the middle of its write, as a
// kill would. True when it ended that way.
bool killedAt(qint64 limit, const std::function<bool()>& writer)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        rlimit size{rlim_t(limit), rlim_t(limit)};
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::signal(SIGXFSZ, SIG_DFL);
        ::_exit(writer() ? 0 : 1);
    }
    if (pid < 0)
        return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

TEST(AtomicFile, AWriterKilledHalfWayLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/file");
    const QString fresh = dir.path() + QStringLiteral("/new");
    const QByteArray old("the old content\n");
    constexpr qint64 kSize = qint64(8) << 20;
    const QByteArray bytes(kSize, 'n');
    const struct {
        const char* what;
        std::function<bool()> writer;
        QString target;
        bool existed;
    } writers[] = {
        // The editor's and the notes' saves.
        {"a file replaced", [&] { return platform::AtomicFile::write(path, bytes); }, path, true},
        {"a settings file", [&] { return platform::PropertyList::writeFile(QVariantMap{{"data", bytes}}, path); }, path, true},
        {"a new file", [&] { return platform::AtomicFile::writeNew(fresh, bytes) == platform::AtomicFile::NewResult::Written; }, fresh, false},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.what);
        for (const QString& n : entriesOf(dir.path()))
            QFile::remove(dir.path() + QLatin1Char('/') + n);
        ASSERT_TRUE(testsupport::writeFile(path, old));
        ASSERT_TRUE(killedAt(kSize / 2, w.writer));
        if (w.existed)
            EXPECT_EQ(testsupport::readFile(w.target), old);
        else
            EXPECT_FALSE(QFileInfo::exists(w.target));
        // A temporary file without a name (where the system has them) leaves nothing.
        QStringList left = entriesOf(dir.path());
        left.removeAll(QStringLiteral("file"));
        ASSERT_LE(left.size(), w.existed ? 1 : 0) << left.join(' ').toStdString();
        for (const QString& n : left) {
            EXPECT_TRUE(platform::PartialFile::isPartialName(QFile::encodeName(n))) << n.toStdString();
            EXPECT_EQ(QFileInfo(dir.path() + QLatin1Char('/') + n).size(), kSize / 2);
        }
    }
}
