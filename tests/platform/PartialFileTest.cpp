// Partial names and the sweep of what killed runs left, on real folders.
#include "tests/support/TestSupport.h"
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

// Names close to those of the writers that are not theirs: a user's.
const char* const kLookAlikes[] = {
    // Swept by earlier rules, though no writer ever made them.
    ".notes.particularities",
    ".db.part202612161530",
    ".tarnvel-backup-2026dec.part",
    ".tarnvel-upload-aB3xY9",
    ".tarnvel-import-Q1w2E3",
    ".tarnvel-Zx81Qa.part",
    ".notes.txt.part3kq9z0a1b2c3d",
    // The random part of another length or alphabet.
    ".tarnvel-copy-ABCDEFGHIJK.part",
    ".tarnvel-copy-ABCDEFGHIJKLM.part",
    ".tarnvel-copy-ABCDEFGHIJ1L.part",
    ".tarnvel-copy-abcdefghij_l.part",
    ".tarnvel-copy-abcdef123456.part",
    // No kind of a writer.
    ".tarnvel-backup-ABCDEFGHIJKL.part",
    ".tarnvel-Copy-ABCDEFGHIJKL.part",
    ".tarnvel-copyx-ABCDEFGHIJKL.part",
    ".tarnvel--ABCDEFGHIJKL.part",
    ".tarnvel-ABCDEFGHIJKL.part",
    // Something else before or after.
    "tarnvel-copy-ABCDEFGHIJKL.part",
    "x.tarnvel-copy-ABCDEFGHIJKL.part",
    ".tarnvel-copy-ABCDEFGHIJKL",
    ".tarnvel-copy-ABCDEFGHIJKL.part.",
    ".tarnvel-copy-ABCDEFGHIJKL.part ",
    ".tarnvel-copy-ABCDEFGHIJKL.parts",
    ".tarnvel-copy-ABCDEFGHIJKL.partial",
    ".tarnvel-copy-ABCDEFGHIJKL.part.txt",
    ".tarnvel-copy-ABCDEFGHIJKL.part.abc123",
    ".tarnvel-camera-ABCDEFGHIJKL.part",
    ".tarnvel-camera-ABCDEFGHIJKL.part.mov",
    ".tarnvel-camera-ABCDEFGHIJKL.mp4",
    ".tarnvel-zip-ABCDEFGHIJKL.part.Ab3dE9",
    ".tarnvel-zip-ABCDEFGHIJKL.part.abc12",
    ".tarnvel-zip-ABCDEFGHIJKL.part.abc1234",
    "movie.part1",
    ".backup.part2",
};

const PartialFile::Kind kAllKinds[] = {PartialFile::Kind::Camera, PartialFile::Kind::Copy,  PartialFile::Kind::Import,
                                       PartialFile::Kind::New,    PartialFile::Kind::Pdf,   PartialFile::Kind::Peer,
                                       PartialFile::Kind::Run,    PartialFile::Kind::Save,   PartialFile::Kind::Unzip, PartialFile::Kind::Upload,
                                       PartialFile::Kind::Zip};

// One name as each writer makes it: the name drawn, QTemporaryFile with the
// template, and the new file made.
QStringList namesOfEveryWriter(const QString& folder)
{
    QStringList out;
    for (const PartialFile::Kind kind : kAllKinds) {
        out << PartialFile::name(kind);
        if (kind == PartialFile::Kind::Camera)
            continue;
        QTemporaryFile temp(PartialFile::templateIn(folder, kind));
        if (temp.open())
            out << QFileInfo(temp.fileName()).fileName();
        QString made;
        const int fd = PartialFile::create(folder, kind, &made);
        if (fd >= 0) {
            ::close(fd);
            QFile::remove(made);
            out << QFileInfo(made).fileName();
        }
    }
    // The copy libzip writes beside the archive it was given.
    out << PartialFile::name(PartialFile::Kind::Zip) + ".0k9hpy";
    return out;
}

TEST(PartialFileTest, OnlyTheNamesTheWritersMakeArePartial)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList made = namesOfEveryWriter(dir.path());
    ASSERT_EQ(made.size(), 11 + 10 * 2 + 1);
    for (const QString& name : made) {
        EXPECT_TRUE(PartialFile::isPartialName(QFile::encodeName(name))) << name.toStdString();
        EXPECT_TRUE(PartialFile::isReservedName(name)) << name.toStdString();
    }
    EXPECT_NE(PartialFile::name(PartialFile::Kind::Copy), PartialFile::name(PartialFile::Kind::Copy));

    for (const char* name : kLookAlikes) {
        EXPECT_FALSE(PartialFile::isPartialName(name)) << name;
        EXPECT_FALSE(PartialFile::isReservedName(QString::fromUtf8(name))) << name;
    }
    for (const QString& name : {QString(), QStringLiteral("."), QStringLiteral(".tarnvel-copy-ABCDEFGHIJKé.part"),
                                QStringLiteral(".tarnvel-copy-ABCDEFGHIJKL.part") + QChar(0)})
        EXPECT_FALSE(PartialFile::isReservedName(name)) << name.toStdString();
}

TEST(PartialFileTest, SweepRemovesOnlyOldPartialFiles)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    ASSERT_TRUE(dir.isValid() && outside.isValid());
    const QString root = dir.path();
    auto at = [&](const QString& rel) { return root + "/" + rel; };
    // Leftovers of each writer, at several depths.
    QStringList leftovers;
    const QStringList made = namesOfEveryWriter(outside.path());
    const QStringList places{"", "a/", "a/b/", "tmp/"};
    for (qsizetype i = 0; i < made.size(); ++i)
        leftovers << places.at(i % places.size()) + made.at(i);
    for (const QString& rel : leftovers)
        ASSERT_TRUE(write(at(rel)));
    // A partial link goes, never what it leads to.
    const QString link = "a/" + PartialFile::name(PartialFile::Kind::Unzip);
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(), QFile::encodeName(at(link)).constData()), 0);
    leftovers << link;
    // A folder reached through a link is not entered.
    ASSERT_TRUE(write(outside.path() + "/" + PartialFile::name(PartialFile::Kind::Copy)));
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(), QFile::encodeName(at("out")).constData()), 0);

    // The user's files of names close to ours, at the top and deeper; the
    // user's folders of such names (and one of the exact form) with a file
    // inside, which are walked like any other.
    QStringList users;
    for (const char* name : kLookAlikes)
        users << QString::fromUtf8(name) << "a/b/" + QString::fromUtf8(name);
    const QString exactFolder = "c/" + PartialFile::name(PartialFile::Kind::Copy);
    for (const QString& folder : {QStringLiteral("c/.tarnvel-backup-2026dec.part"), exactFolder})
        users << folder + "/report.txt";
    for (const QString& rel : users)
        ASSERT_TRUE(write(at(rel))) << rel.toStdString();
    const QString inside = exactFolder + "/" + PartialFile::name(PartialFile::Kind::Copy);
    ASSERT_TRUE(write(at(inside)));
    leftovers << inside;

    struct timespec newest {};
    const QStringList written = QStringList(leftovers) << users;
    for (const QString& rel : written)
        if (later(statusTime(at(rel)), newest))
            newest = statusTime(at(rel));
    ASSERT_TRUE(clockPasses(newest));
    const struct timespec start = PartialFile::now();
    ASSERT_TRUE(clockPasses(start));
    // Written after the start: a run of this start is writing it.
    const QString fresh = "a/" + PartialFile::name(PartialFile::Kind::Copy);
    ASSERT_TRUE(write(at(fresh)));
    const QStringList outsideBefore = testsupport::entriesBelow(outside.path());

    const PartialFile::Outcome o = PartialFile::sweep(root, start);
    EXPECT_EQ(o.removed, leftovers.size());
    EXPECT_FALSE(o.cut);
    QStringList expected{"a", "a/b", "c", "out", "tmp", fresh, "c/.tarnvel-backup-2026dec.part", exactFolder};
    expected << users;
    expected.sort();
    EXPECT_EQ(testsupport::entriesBelow(root), expected);
    EXPECT_EQ(testsupport::entriesBelow(outside.path()), outsideBefore);
}

TEST(PartialFileTest, SweepStopsAtItsLimits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString deep = dir.path() + "/1/2/3/4";
    const QString far = deep + "/" + PartialFile::name(PartialFile::Kind::Copy);
    ASSERT_TRUE(write(far));
    // Beside the folder too deep, in whatever order the folder lists them:
    // a folder left out does not end the walk.
    QStringList shallow;
    for (int i = 0; i < 16; ++i) {
        shallow << dir.path() + "/" + PartialFile::name(PartialFile::Kind::Copy);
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
