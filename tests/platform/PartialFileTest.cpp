// Partial names and the sweep of what killed runs left, on real folders.
#include "platform/core/PartialFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using platform::PartialFile;

bool write(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool later(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// Waits until the file system's clock has passed the moment given.
bool clockPasses(const struct timespec& moment)
{
    for (int i = 0; i < 100000; ++i) {
        if (later(PartialFile::now(), moment))
            return true;
        ::usleep(100);
    }
    return false;
}

struct timespec statusTime(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_ctim;
}

QStringList entries(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

TEST(PartialFileTest, NamesOfTheWritersAreKnownAndUsersNamesAreNot)
{
    // Names as each writer makes them.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList made{PartialFile::name("copy"), PartialFile::name("movie", "mov"),
                     PartialFile::name("zip") + ".Ab3dE9"};
    QByteArray pattern = QFile::encodeName(PartialFile::templateIn(dir.path(), "upload"));
    const int fd = ::mkstemps(pattern.data(), PartialFile::kTemplateSuffix);
    ASSERT_GE(fd, 0);
    ::close(fd);
    made << QFileInfo(QFile::decodeName(pattern)).fileName();
    QTemporaryFile temp(PartialFile::templateIn(dir.path(), "peer"));
    ASSERT_TRUE(temp.open());
    made << QFileInfo(temp.fileName()).fileName();
    for (const QString& name : made)
        EXPECT_TRUE(PartialFile::isPartialName(QFile::encodeName(name))) << name.toStdString();
    EXPECT_NE(PartialFile::name("copy"), PartialFile::name("copy"));

    struct Case {
        const char* name;
        bool ours;
    } cases[] = {
        // Those of earlier versions.
        {".tarnvel-upload-aB3xY9", true},
        {".tarnvel-import-Q1w2E3", true},
        {".tarnvel-Zx81Qa.part", true},
        {".notes.txt.part3kq9z0a1b2c3d", true},
        {".part.partabcdefghijk", true},
        // A user's, however close.
        {"tarnvel-upload-aB3xY9", false},
        {".tarnvel-upload-aB3xY", false},
        {".tarnvel-upload-aB3xY9.txt", false},
        {".tarnvel-notes.txt", false},
        {".tarnvel-Copy-abcdef123456.part", false},
        {".tarnvel-copy-abc.part", false},
        {".tarnvel-copy-abcdef123456.part.", false},
        {".tarnvel-copy-abcdef123456.part.backup-copy", false},
        {".tarnvel-copy-abcdef123456.partial", false},
        {".tarnvel--abcdef123456.part", false},
        {"movie.part1", false},
        {".backup.part2", false},
        {".notes.part3kq9z0a1b2", false},
        {".notes.part3KQ9Z0A1B2C3D", false},
        {"notes.txt.part3kq9z0a1b2c3d", false},
        {".part3kq9z0a1b2c3d", false},
        {".tarnvel-camera-1765843200000.mp4", false},
        {"", false},
        {".", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PartialFile::isPartialName(c.name), c.ours) << c.name;
}

TEST(PartialFileTest, SweepRemovesOnlyOldPartialEntries)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    ASSERT_TRUE(dir.isValid() && outside.isValid());
    const QString root = dir.path();
    auto at = [&](const QString& rel) { return root + "/" + rel; };
    const QString copy = PartialFile::name("copy");
    const QString unzip = PartialFile::name("unzip");
    const QString save = PartialFile::name("save");
    const QString movie = PartialFile::name("movie", "mov");
    const QString link = PartialFile::name("unzip");
    // Leftovers of each kind, at several depths; a copied folder whole.
    const QStringList leftovers{
        copy,
        "a/b/" + unzip,
        "a/" + save,
        "tmp/" + movie,
        "a/.tarnvel-upload-aB3xY9",
        "a/b/c/.tarnvel-import-Q1w2E3",
        ".tarnvel-Zx81Qa.part",
        "a/.data.csv.part3kq9z0a1b2c3d",
    };
    for (const QString& rel : leftovers)
        ASSERT_TRUE(write(at(rel)));
    const QString folderCopy = PartialFile::name("copy");
    ASSERT_TRUE(write(at("a/" + folderCopy + "/inner/deep.txt")));
    ASSERT_TRUE(write(outside.path() + "/keep.txt"));
    // A partial link goes, never what it leads to.
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(), QFile::encodeName(at("a/" + link)).constData()),
              0);
    // A folder reached through a link is not entered.
    ASSERT_TRUE(write(outside.path() + "/" + PartialFile::name("copy")));
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(), QFile::encodeName(at("out")).constData()), 0);
    // The user's files with names close to ours.
    const QStringList users{"tarnvel-upload-aB3xY9", "a/.tarnvel-notes.txt", "a/b/.backup.part2", "a/movie.part1",
                            "a/.tarnvel-copy-abcdef123456.partial"};
    for (const QString& rel : users)
        ASSERT_TRUE(write(at(rel)));

    struct timespec newest = statusTime(at("a/" + link));
    const QStringList made = QStringList(leftovers) << ("a/" + folderCopy);
    for (const QString& rel : made)
        if (later(statusTime(at(rel)), newest))
            newest = statusTime(at(rel));
    ASSERT_TRUE(clockPasses(newest));
    const struct timespec start = PartialFile::now();
    ASSERT_TRUE(clockPasses(start));
    // Written after the start: a run of this start is writing it.
    const QString fresh = "a/" + PartialFile::name("copy");
    ASSERT_TRUE(write(at(fresh)));
    const QStringList outsideBefore = entries(outside.path());

    const PartialFile::Outcome o = PartialFile::sweep(root, start);
    EXPECT_EQ(o.removed, leftovers.size() + 2);
    EXPECT_FALSE(o.cut);
    QStringList expected{"a", "a/b", "a/b/c", "out", "tmp", fresh};
    expected << users;
    expected.sort();
    EXPECT_EQ(entries(root), expected);
    EXPECT_EQ(entries(outside.path()), outsideBefore);
}

TEST(PartialFileTest, SweepStopsAtItsLimits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString deep = dir.path() + "/1/2/3/4";
    const QString far = deep + "/" + PartialFile::name("copy");
    ASSERT_TRUE(write(far));
    // Beside the folder too deep, in whatever order the folder lists them:
    // a folder left out does not end the walk.
    QStringList shallow;
    for (int i = 0; i < 16; ++i) {
        shallow << dir.path() + "/" + PartialFile::name("copy");
        ASSERT_TRUE(write(shallow.last()));
    }
    ASSERT_TRUE(clockPasses(statusTime(shallow.last())));
    const struct timespec start = PartialFile::now();

    PartialFile::Limits shallowOnly;
    shallowOnly.depth = 2;
    PartialFile::Outcome o = PartialFile::sweep(dir.path(), start, shallowOnly, {});
    EXPECT_TRUE(o.cut);
    EXPECT_EQ(o.removed, shallow.size());
    for (const QString& path : shallow)
        EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(far));

    PartialFile::Limits few;
    few.entries = 2;
    o = PartialFile::sweep(dir.path(), start, few, {});
    EXPECT_TRUE(o.cut);
    EXPECT_EQ(o.visited, 2);
    EXPECT_TRUE(QFileInfo::exists(far));

    o = PartialFile::sweep(dir.path(), start, PartialFile::Limits(), [] { return true; });
    EXPECT_TRUE(o.cut);
    EXPECT_TRUE(QFileInfo::exists(far));

    o = PartialFile::sweep(dir.path(), start);
    EXPECT_FALSE(o.cut);
    EXPECT_EQ(o.removed, 1);
    EXPECT_FALSE(QFileInfo::exists(far));
}

} // namespace
