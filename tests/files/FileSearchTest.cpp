#include "files/CFileSearch.h"
#include "foundation/CThreadForDoThings.h"
#include "foundation/CThreadForDoThingsManager.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <memory>

#include <gtest/gtest.h>

namespace {

using Manager = CThreadForDoThingsManager;

struct Shown {
    CFileSearchHits hits;
    bool final;
};

// Records what reaches the callback.
struct SearchHitRecorder {
    QList<Shown> shown;
    CFileSearch::ResultsCallback callback()
    {
        return [this](const CFileSearchHits& hits, bool final) { shown.append({hits, final}); };
    }
    bool ended() const { return !shown.isEmpty() && shown.last().final; }
};

class FileSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        for (const char* f : {"main.py", "PYTHON.txt", "notes.md", "a.b.txt", "axb.txt", "f(1).py", "star*.txt",
                              "中文Py.txt", "ÉCOLE.txt", ".hidden_py", "happy/inner_py.md",
                              "sub/deep/deep_PY.c", "sub/deep/x.txt", "sub/zz.txt"})
            ASSERT_TRUE(testsupport::writeFile(root + QLatin1Char('/') + QString::fromUtf8(f), "x"));
        ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("empty")));
        // Links are listed by name and never walked into.
        ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/loop")));
        ASSERT_TRUE(QFile::link(root + QStringLiteral("/gone"), root + QStringLiteral("/dangling_py")));
    }

    // The walk's final list as paths relative to the root, sorted.
    QStringList search(const QString& text, int nodeType = CFileSearch::kAllEntries)
    {
        SearchHitRecorder rec;
        CFileSearch s(rec.callback());
        s.start(root, text, nodeType);
        EXPECT_TRUE(testsupport::waitFor([&] { return rec.ended(); })) << text.toStdString();
        EXPECT_FALSE(s.isRunning());
        if (rec.shown.isEmpty())
            return {};
        QStringList paths;
        for (const CFileSearchHit& h : rec.shown.last().hits)
            paths.append(QDir(root).relativeFilePath(h.path()));
        paths.sort();
        return paths;
    }

    QTemporaryDir dir;
    QString root;
};

} // namespace

TEST_F(FileSearch, FindsNamesContainingTheTextLiterallyIgnoringCase)
{
    const struct {
        const char* text;
        QStringList found;
    } cases[] = {
        {"Py", {".hidden_py", "PYTHON.txt", "dangling_py", "f(1).py", "happy", "happy/inner_py.md", "main.py",
                "sub/deep/deep_PY.c", "中文Py.txt"}},
        {"a.b", {"a.b.txt"}},
        {"(", {"f(1).py"}},
        {"*", {"star*.txt"}},
        {"[a-z]", {}},
        {"école", {"ÉCOLE.txt"}},
        {"中文p", {"中文Py.txt"}},
        {"DEEP", {"sub/deep", "sub/deep/deep_PY.c"}},
        {"no such name", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(search(QString::fromUtf8(c.text)), c.found) << c.text;
}

TEST_F(FileSearch, EmptyTextListsEveryEntryOnceAndFoldersOnlyKeepsFolders)
{
    EXPECT_EQ(search(QString()),
              (QStringList{".hidden_py", "PYTHON.txt", "a.b.txt", "axb.txt", "dangling_py", "empty", "f(1).py",
                           "happy", "happy/inner_py.md", "loop", "main.py", "notes.md", "star*.txt", "sub",
                           "sub/deep", "sub/deep/deep_PY.c", "sub/deep/x.txt", "sub/zz.txt", "ÉCOLE.txt",
                           "中文Py.txt"}));
    // A link to a folder counts as a folder; a dangling one is not known to be a file.
    EXPECT_EQ(search(QString(), CFileSearch::kFoldersOnly),
              (QStringList{"dangling_py", "empty", "happy", "loop", "sub", "sub/deep"}));
}

TEST_F(FileSearch, FolderMatchesComeBeforeThoseOfItsSubFolders)
{
    SearchHitRecorder rec;
    CFileSearch s(rec.callback());
    s.start(root + QStringLiteral("/"), QStringLiteral("t"));
    ASSERT_TRUE(testsupport::waitFor([&] { return rec.ended(); }));
    QStringList parents;
    for (const CFileSearchHit& h : rec.shown.last().hits) {
        if (parents.isEmpty() || parents.last() != h.parentPath)
            parents.append(h.parentPath);
        EXPECT_TRUE(QFileInfo::exists(h.path())) << h.path().toStdString();
    }
    // Each folder's matches are together, and a folder comes before the folders below it.
    EXPECT_EQ(parents.removeDuplicates(), 0);
    EXPECT_EQ(parents.first(), root);
    EXPECT_LT(parents.indexOf(root + "/sub"), parents.indexOf(root + "/sub/deep"));
}

TEST_F(FileSearch, MissingFolderEndsWithNoResults)
{
    SearchHitRecorder rec;
    CFileSearch s(rec.callback());
    s.start(root + QStringLiteral("/none"), QString());
    ASSERT_TRUE(testsupport::waitFor([&] { return rec.ended(); }));
    ASSERT_EQ(rec.shown.size(), 1);
    EXPECT_TRUE(rec.shown[0].hits.empty());
    EXPECT_EQ((CFileSearchHit{"a", "/"}).path(), "/a");
}

// Partial lists show at once after a reset, then only once more than 0.4 s
// has passed since the last one shown; the final list always shows.
TEST_F(FileSearch, PartialResultsAreThinnedAndTheFinalListAlwaysShows)
{
    std::atomic<qint64> now{0};
    SearchHitRecorder rec;
    CFileSearch s(rec.callback(), [&] { return now.load(); });
    const auto hits = [](int n) {
        CFileSearchHits h;
        for (int i = 0; i < n; ++i)
            h.push_back({QString::number(i), QStringLiteral("/f")});
        return h;
    };
    const struct {
        qint64 at;
        int count;
        bool final;
    } script[] = {{1000, 1, false}, {1200, 2, false}, {1400, 3, false}, {1401, 4, false},
                  {1500, 5, false}, {1520, 6, true}};
    const auto worker = [&](CThreadForDoThings& job, const QVariant&, const QString&) -> QVariant {
        for (const auto& step : script) {
            now = step.at;
            job.threadInDoFlushTheDataCall(QVariant::fromValue(CFileSearchReport{hits(step.count), step.final}));
        }
        return {};
    };
    s.resetRefreshTime();
    s.start(root, QStringLiteral("x"), CFileSearch::kAllEntries, worker);
    ASSERT_TRUE(testsupport::waitFor([&] { return rec.ended(); }));
    QList<qsizetype> sizes;
    for (const Shown& sh : rec.shown)
        sizes.append(qsizetype(sh.hits.size()));
    EXPECT_EQ(sizes, (QList<qsizetype>{1, 4, 6}));
}

// Only the last text's results show, however fast the texts change; a search
// that is cancelled or destroyed stops its walk and shows nothing more.
TEST_F(FileSearch, EachStartAbandonsThePreviousWalkAndCancelStopsIt)
{
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 40; ++j)
            ASSERT_TRUE(testsupport::writeFile(QStringLiteral("%1/big/d%2/abc_%3.txt").arg(root).arg(i).arg(j), ""));

    SearchHitRecorder rec;
    CFileSearch s(rec.callback());
    for (const char* text : {"a", "ab", "abc", "abc_1"})
        s.start(root, QLatin1String(text));
    ASSERT_TRUE(testsupport::waitFor([&] { return rec.ended(); }));
    for (const Shown& sh : rec.shown)
        for (const CFileSearchHit& h : sh.hits)
            ASSERT_TRUE(h.name.startsWith(QLatin1String("abc_1"))) << h.name.toStdString();
    EXPECT_EQ(rec.shown.last().hits.size(), 30u * 11);

    for (const bool destroy : {false, true}) {
        SearchHitRecorder gone;
        auto search = std::make_unique<CFileSearch>(gone.callback());
        std::atomic<bool> started{false};
        std::atomic<bool> stopped{false};
        search->start(root, QString(), CFileSearch::kAllEntries,
                      [&](CThreadForDoThings& job, const QVariant& p, const QString& key) {
                          started = true;
                          while (job.checkFunc())
                              QThread::yieldCurrentThread();
                          stopped = true;
                          return CFileSearch::searchFilesWorker(job, p, key);
                      });
        ASSERT_TRUE(testsupport::waitFor([&] { return started.load(); }));
        if (destroy)
            search.reset();
        else
            search->cancel();
        ASSERT_TRUE(testsupport::waitFor([&] { return stopped.load(); })) << destroy;
        ASSERT_TRUE(testsupport::drainPosted());
        EXPECT_EQ(Manager::getThreadForDoThingsManager()->jobForKey(Manager::kSearchFiles), nullptr);
        EXPECT_TRUE(gone.shown.isEmpty());
        if (search) {
            EXPECT_FALSE(search->isRunning());
        }
    }
}
