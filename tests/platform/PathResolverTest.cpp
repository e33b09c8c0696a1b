// Where a path leads, checked against a real tree of folders, files and
// links: every answer is the place the kernel would reach, or the path as
// written past the first name it could not look up.
#include "platform/core/PathResolver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <functional>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using platform::PathResolver;

// A folder name long enough that a few of them pass the kernel's path limit.
const QByteArray kLongName(250, 'n');
constexpr int kLongDepth = 18;

class PathResolverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        base = QDir(tmp.path()).canonicalPath();
        ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0755), 0);
        for (const char* folder : {"docs/sub", "docs/nox", "res/lib", "res/sub"})
            ASSERT_TRUE(QDir().mkpath(at(folder)));
        QFile file(at("docs/a.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const struct {
            const char* path;
            QByteArray target;
        } links[] = {
            {"docs/reslink", "../res"},
            {"docs/libl", "../res/lib"},
            {"docs/dang", "../res/new"},
            {"docs/dangabs", QFile::encodeName(at("res/new2/deeper"))},
            {"docs/loop", "loop"},
            {"docs/sub/up", "../../res"},
            {"docs/nox/in", "../../res"},
            {"docs/raw", "\xff"},
        };
        for (const auto& l : links)
            ASSERT_TRUE(link(l.target, QFile::encodeName(at(l.path)))) << l.path;
        // A folder whose name is not UTF-8, holding a link into the resources.
        const QByteArray raw = QFile::encodeName(at("docs")) + "/\xff";
        ASSERT_EQ(::mkdir(raw.constData(), 0755), 0);
        ASSERT_TRUE(link("../../res", raw + "/r"));
        ASSERT_EQ(::chmod(QFile::encodeName(at("docs/nox")).constData(), 0), 0);
        // Folders nested deeper than the kernel takes in one path, with a
        // link into the resources at the bottom.
        int dir = ::open(QFile::encodeName(at("docs")).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < kLongDepth && dir >= 0; ++i) {
            ASSERT_EQ(::mkdirat(dir, kLongName.constData(), 0755), 0);
            const int next = ::openat(dir, kLongName.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            ::close(dir);
            dir = next;
        }
        ASSERT_GE(dir, 0);
        ASSERT_EQ(::symlinkat(QFile::encodeName(at("res")).constData(), dir, "up"), 0);
        ::close(dir);
        cwd = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(at("docs")));
    }
    void TearDown() override
    {
        QDir::setCurrent(cwd);
        ::chmod(QFile::encodeName(at("docs/nox")).constData(), 0755);
        // The deep folders are taken apart by descriptor: their paths are too long.
        const int docs = ::open(QFile::encodeName(at("docs")).constData(), O_DIRECTORY | O_CLOEXEC);
        std::function<void(int, int)> removeDeep = [&](int dir, int depth) {
            const int child = ::openat(dir, kLongName.constData(), O_DIRECTORY | O_CLOEXEC);
            if (child < 0)
                return;
            if (depth + 1 < kLongDepth)
                removeDeep(child, depth + 1);
            else
                ::unlinkat(child, "up", 0);
            ::close(child);
            ::unlinkat(dir, kLongName.constData(), AT_REMOVEDIR);
        };
        removeDeep(docs, 0);
        // Nor can the folder whose name is not UTF-8 be named by a string.
        ::unlinkat(docs, "\xff/r", 0);
        ::unlinkat(docs, "\xff", AT_REMOVEDIR);
        ::close(docs);
    }

    QString at(const QString& rel) const { return base + QLatin1Char('/') + rel; }
    static bool link(const QByteArray& target, const QByteArray& path) { return ::symlink(target, path) == 0; }
    // The path with "@" standing for the fixture's folder.
    QString expand(const QString& p) const { return QString(p).replace(QLatin1Char('@'), base); }
    static QString longPath()
    {
        QString p = QStringLiteral("@/docs");
        for (int i = 0; i < kLongDepth; ++i)
            p += QLatin1Char('/') + QString::fromLatin1(kLongName);
        return p;
    }

    QTemporaryDir tmp;
    QString base;
    QString cwd;
};

TEST_F(PathResolverTest, ResolvesWhereTheKernelWouldGo)
{
    const bool root = ::geteuid() == 0;
    const QString rawName = QFile::decodeName("\xff");
    const struct {
        QString written;
        QString expected;
    } cases[] = {
        // Links to folders, at the end and in the middle.
        {"@/docs/reslink", "@/res"},
        {"@/docs/reslink/lib/x.py", "@/res/lib/x.py"},
        {"@/docs/reslink/new/x", "@/res/new/x"},
        // ".." after a link is the parent of the link's target.
        {"@/docs/libl/../y", "@/res/y"},
        {"@/docs/libl/..", "@/res"},
        {"@/docs/sub/up/../x", "@/x"},
        {"@/docs/reslink/../docs/x", "@/docs/x"},
        // A dangling link leads where it points, relative or absolute.
        {"@/docs/dang", "@/res/new"},
        {"@/docs/dang/b", "@/res/new/b"},
        {"@/docs/dangabs/c", "@/res/new2/deeper/c"},
        // A ".." back out of a missing part goes on resolving.
        {"@/docs/missing/../reslink/x", "@/res/x"},
        {"@/docs/missing/more/../../libl", "@/res/lib"},
        // A file in the middle: the rest as written.
        {"@/docs/a.txt/b", "@/docs/a.txt/b"},
        {"@/docs/a.txt/..", "@/docs"},
        {"@/docs/loop/x", "@/docs/loop/x"},
        // Spelling.
        {"@/docs/./sub//x/", "@/docs/sub/x"},
        {"/" + base + "//docs/", "@/docs"},
        {"/..", "/"},
        {"/", "/"},
        // Relative paths start at the current folder, whatever they look like.
        {"sub/x", "@/docs/sub/x"},
        {".", "@/docs"},
        {"..", "@"},
        {":/x", "@/docs/:/x"},
        {"reslink/lib", "@/res/lib"},
        {"", ""},
        // Names that are not UTF-8 are walked as bytes.
        {"@/docs/raw/r/lib", "@/res/lib"},
        {"@/docs/raw", "@/docs/" + rawName},
        // Longer than the kernel takes in one path, through a link.
        {longPath() + "/up/lib/x.py", "@/res/lib/x.py"},
        {longPath() + "/new", longPath() + "/new"},
        // Through a folder without search permission only where the process may search.
        {"@/docs/nox/in/z", root ? "@/res/z" : "@/docs/nox/in/z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathResolver::resolveLoose(expand(c.written)).toStdString(), expand(c.expected).toStdString())
            << c.written.toStdString();
}

// The split tells the deepest folder reached from the names past it, which
// a caller about to make them checks.
TEST_F(PathResolverTest, PartsSplitWhereTheLookupStopped)
{
    const struct {
        QString written;
        QString found;
        QStringList rest;
    } cases[] = {
        {"@/docs/reslink/new/x", "@/res", {"new", "x"}},
        {"@/docs/dang/b", "@/res", {"new", "b"}},
        {"@/docs/a.txt/b", "@/docs", {"a.txt", "b"}},
        {"@/docs/missing/../reslink/x", "@/res", {"x"}},
        {"@/docs/libl", "@/res/lib", {}},
        {"/..", "/", {}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        const PathResolver::Parts parts = PathResolver::resolveParts(expand(c.written));
        EXPECT_EQ(parts.found.toStdString(), expand(c.found).toStdString()) << c.written.toStdString();
        EXPECT_EQ(parts.rest.join('|').toStdString(), c.rest.join('|').toStdString()) << c.written.toStdString();
    }
}

// A process that may not search a folder reaches nothing through it, and
// neither does the answer.
TEST_F(PathResolverTest, AFolderWithoutSearchPermissionIsNotLookedInto)
{
    QString seen;
    // File-system ids are per thread: only this one drops its rights.
    std::thread nobody([&] {
        ::setfsuid(65534);
        ::setfsgid(65534);
        seen = PathResolver::resolveLoose(at("docs/nox/in/z")) + QLatin1Char('|')
            + PathResolver::resolveLoose(at("docs/reslink/lib"));
    });
    nobody.join();
    EXPECT_EQ(seen, at("docs/nox/in/z") + QLatin1Char('|') + at("res/lib"));
}

} // namespace
