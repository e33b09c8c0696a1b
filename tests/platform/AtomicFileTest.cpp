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

#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Checks what the file writers leave on disk: the content after a kill, the mode of new files, and
// the folder a write through a descriptor ends in. Each test works in its own temporary folder and
// looks at the result with plain file calls rather than through AtomicFile. The listing here takes
// in hidden and system entries, so a temporary file left behind cannot escape the checks that
// count entries.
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
    // 8 MiB, so that a kill at half of it, 4194304 bytes, falls in the middle of the content.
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
    // The first two writers replace a file that exists, so its old content must still be there.
    // The third makes a new one, whose name must not appear at all.
    for (const auto& w : writers) {
        SCOPED_TRACE(w.what);
        // The folder is emptied for each writer, or a partial file of an earlier one would be
        // counted against the next.
        for (const QString& n : entriesOf(dir.path()))
            QFile::remove(dir.path() + QLatin1Char('/') + n);
        ASSERT_TRUE(testsupport::writeFile(path, old));
        // The writer has to be stopped at half the size; had it run to its end, the checks below
        // would say nothing about a kill.
        ASSERT_TRUE(testsupport::killedAtFileSize(kSize / 2, w.writer));
        if (w.existed)
            EXPECT_EQ(testsupport::readFile(w.target), old);
        else
            EXPECT_FALSE(QFileInfo::exists(w.target));
        // A temporary file without a name (where the system has them) leaves nothing.
        QStringList left = entriesOf(dir.path());
        // The user's file is there in every round, also beside the new file, and is no leftover.
        left.removeAll(QStringLiteral("file"));
        // A replacing writer may leave one entry, a writer of a new file none.
        ASSERT_LE(left.size(), w.existed ? 1 : 0) << left.join(' ').toStdString();
        for (const QString& n : left) {
            // A leftover must carry a name that PartialFile recognises, so that it can be told
            // from the user's own files.
            EXPECT_TRUE(platform::PartialFile::isPartialName(QFile::encodeName(n))) << n.toStdString();
            // The size shows that the entry holds what was written up to the kill.
            EXPECT_EQ(QFileInfo(dir.path() + QLatin1Char('/') + n).size(), kSize / 2);
        }
    }
}

// A new file beside the user's is like theirs: 0666 less the umask, or the
// mode of the file it copies; the app's own private files stay owner-only.
TEST(AtomicFile, ANewFileGetsTheUsualModeOrItsOriginals)
{
    QTemporaryDir dir;
    const QString original = dir.path() + QStringLiteral("/original.py");
    ASSERT_TRUE(testsupport::writeFile(original, "x = 1\n"));
    // 0640 differs from 0644, 0664 and 0600, the other modes expected here, so a copied mode
    // cannot be mistaken for one of them. chmod is not subject to the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(original).constData(), 0640), 0);
    // The umask belongs to the whole process. The old one is kept and put back after the loops,
    // for the tests that follow.
    const mode_t before = ::umask(022);
    // A umask of 022 makes 0666 into 0644 and one of 002 makes it 0664. The copied and the private
    // modes must come out the same under both.
    for (const mode_t mask : {mode_t(022), mode_t(002)}) {
        ::umask(mask);
        const struct {
            const char* what;
            std::function<mode_t()> mode; // empty: the overload without one
            mode_t expected;
        } cases[] = {
            {"a new file", {}, mode_t(0666 & ~mask)},
            {"a copy of a 0640 file", [&] { return platform::AtomicFile::modeLike(original); }, mode_t(0640)},
            {"a copy of a file that is gone", [&] { return platform::AtomicFile::modeLike(original + "-gone"); },
             mode_t(0666 & ~mask)},
            {"a private file", [] { return platform::AtomicFile::kPrivateMode; }, mode_t(0600)},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (mask == 022 ? ", umask 022" : ", umask 002"));
            const QString path = dir.path() + QStringLiteral("/new");
            // writeNew does not replace a file, so the one from the case before has to go first.
            QFile::remove(path);
            // An empty function selects the overload without a mode, which must come to the usual
            // mode by itself.
            const auto result = c.mode ? platform::AtomicFile::writeNew(path, "bytes", c.mode())
                                       : platform::AtomicFile::writeNew(path, "bytes");
            ASSERT_EQ(result, platform::AtomicFile::NewResult::Written);
            struct stat st;
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
            // The mask drops the file type bits that st_mode also holds and keeps the permission
            // bits.
            EXPECT_EQ(st.st_mode & 07777, c.expected) << std::oct << (st.st_mode & 07777);
            // Named new files take the same mode.
            const QString named = platform::AtomicFile::writeNewNamed(
                dir.path(), QStringLiteral("named.txt"),
                [](const QString& base, int n) { return base + QString::number(n); }, "bytes",
                c.mode ? c.mode() : platform::AtomicFile::usualMode());
            ASSERT_FALSE(named.isEmpty());
            ASSERT_EQ(::stat(QFile::encodeName(named).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.expected);
            // Removed so that the next case finds the name free again.
            QFile::remove(named);
        }
    }
    ::umask(before);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(original).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0640)) << "the original keeps its mode";
}

// A new file written through a folder's descriptor lands in that folder,
// even when its path has been made to lead elsewhere since it was opened;
// a taken name (a link included) is never written through.
TEST(AtomicFile, ANewFileThroughADescriptorLandsInTheFolderOpened)
{
    QTemporaryDir dir;
    const QString opened = dir.path() + QStringLiteral("/opened");
    const QString moved = dir.path() + QStringLiteral("/moved");
    const QString other = dir.path() + QStringLiteral("/other");
    ASSERT_TRUE(QDir().mkpath(opened) && QDir().mkpath(other));
    // The descriptor refers to the folder itself, not to its path, so it goes on leading there
    // after the rename below.
    const int fd = ::open(QFile::encodeName(opened).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The folder moves away and a link to another one takes its path. A write that went by the
    // path would now end up in "other".
    ASSERT_TRUE(QDir().rename(opened, moved));
    ASSERT_TRUE(QFile::link(other, opened));

    // The file must turn up under "moved", the new path of the folder that was opened, while
    // "other" stays empty.
    EXPECT_EQ(platform::AtomicFile::writeNewAt(fd, "copy", "bytes", 0600), platform::AtomicFile::NewResult::Written);
    EXPECT_EQ(testsupport::readFile(moved + QStringLiteral("/copy")), "bytes");
    EXPECT_EQ(entriesOf(other), QStringList());
    EXPECT_EQ(entriesOf(moved), QStringList{QStringLiteral("copy")}) << "no temporary file is left";
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(moved + QStringLiteral("/copy")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600));

    // The link's target does not exist. Creating a file through the link would make "target" in
    // the other folder, which the check that it is still empty would notice.
    ASSERT_TRUE(QFile::link(other + QStringLiteral("/target"), moved + QStringLiteral("/link")));
    // A name is taken whether it is a regular file or a link that leads nowhere: both give Exists,
    // and the first file keeps its bytes.
    for (const char* taken : {"copy", "link"}) {
        SCOPED_TRACE(taken);
        EXPECT_EQ(platform::AtomicFile::writeNewAt(fd, taken, "new", 0600), platform::AtomicFile::NewResult::Exists);
    }
    EXPECT_EQ(testsupport::readFile(moved + QStringLiteral("/copy")), "bytes");
    EXPECT_EQ(entriesOf(other), QStringList());
    // The name must be a single entry of the folder: an empty one or one with a slash gives
    // Failed, not Exists.
    for (const char* bad : {"", "a/b"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(platform::AtomicFile::writeNewAt(fd, bad, "new", 0600), platform::AtomicFile::NewResult::Failed);
    }
    ::close(fd);
}
