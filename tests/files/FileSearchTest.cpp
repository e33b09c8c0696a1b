#include "files/screens/CFileSearch.h"
#include "files/screens/GISearchRows.h"
#include "files/screens/GITreeNodeBase.h"
#include "foundation/ui/CThreadForDoThings.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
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

// Records what reaches the callback, each batch and all of them in order.
struct SearchHitRecorder {
    QList<Shown> shown;
    CFileSearchHits all;
    CFileSearch::ResultsCallback callback()
    {
        return [this](const CFileSearchBatches& batches, bool final) {
            CFileSearchHits hits;
            for (const CFileSearchHits& batch : batches) {
                EXPECT_FALSE(batch.empty());
                hits.insert(hits.end(), batch.begin(), batch.end());
            }
            shown.append({hits, final});
            all.insert(all.end(), hits.begin(), hits.end());
        };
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
        for (const CFileSearchHit& h : rec.all)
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
    for (const CFileSearchHit& h : rec.all) {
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

// A batch shows at once after a reset, then only once more than 0.4 s has
// passed since the last one shown; hits held back join the next batch, and
// show at once when the walk ends (before its sort); the last batch always
// shows. Each hit reaches the callback once.
TEST_F(FileSearch, BatchesAreThinnedAndEachHitShowsOnce)
{
    std::atomic<qint64> now{0};
    SearchHitRecorder rec;
    CFileSearch s(rec.callback(), [&] { return now.load(); });
    const struct {
        qint64 at;
        int found; // new hits in this report
        bool final;
        bool walked;
    } script[] = {{1000, 1, false, false}, {1200, 1, false, false}, {1400, 1, false, false},
                  {1401, 1, false, false}, {1500, 1, false, false}, {1510, 1, false, true},
                  {1520, 0, true, false}};
    const auto worker = [&](CThreadForDoThings& job, const QVariant&, const QString&) -> QVariant {
        int n = 0;
        for (const auto& step : script) {
            now = step.at;
            CFileSearchHits fresh;
            for (int i = 0; i < step.found; ++i)
                fresh.push_back({QString::number(++n), QStringLiteral("/f")});
            job.threadInDoFlushTheDataCall(
                QVariant::fromValue(CFileSearchReport{fresh, step.final, {}, step.walked}));
        }
        return {};
    };
    s.resetRefreshTime();
    s.start(root, QStringLiteral("x"), CFileSearch::kAllEntries, worker);
    ASSERT_TRUE(testsupport::waitFor([&] { return rec.ended(); }));
    QList<qsizetype> sizes;
    for (const Shown& sh : rec.shown)
        sizes.append(qsizetype(sh.hits.size()));
    EXPECT_EQ(sizes, (QList<qsizetype>{1, 3, 2, 0}));
    QStringList names;
    for (const CFileSearchHit& h : rec.all)
        names.append(h.name);
    EXPECT_EQ(names, (QStringList{"1", "2", "3", "4", "5", "6"}));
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
    EXPECT_EQ(rec.all.size(), 30u * 11);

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

// The walk ends with the order of all its hits, by the rules the rows sort
// by: by names alone, and reading attributes (here the size) when asked.
TEST_F(FileSearch, TheLastBatchBringsTheSortedOrderOfEveryHit)
{
    ASSERT_TRUE(testsupport::writeFile(root + "/sub/big_py.txt", QByteArray(5000, 'x')));
    const struct {
        CFileSort::States states;
        QStringList names;
    } cases[] = {
        // No extension first, then "c", "md", "py", "txt"; names compare case-sensitively.
        {{1, 1, 0, 0}, {".hidden_py", "dangling_py", "happy", "deep_PY.c", "inner_py.md", "f(1).py", "main.py",
                        "PYTHON.txt", "big_py.txt", "中文Py.txt"}},
        {{0, 2, 0, 0}, {"中文Py.txt", "main.py", "inner_py.md", "happy", "f(1).py", "deep_PY.c", "dangling_py",
                        "big_py.txt", "PYTHON.txt", ".hidden_py"}},
    };
    // The order can be read during the last callback only.
    for (const auto& c : cases) {
        std::vector<quint32> order;
        CFileSearchHits all;
        bool ended = false;
        CFileSearch* self = nullptr;
        CFileSearch s([&](const CFileSearchBatches& batches, bool final) {
            for (const CFileSearchHits& hits : batches)
                all.insert(all.end(), hits.begin(), hits.end());
            if (final) {
                order = self->sortedOrder();
                ended = true;
            }
        });
        self = &s;
        s.start(root, QStringLiteral("py"), CFileSearch::kAllEntries, {}, CFileSort::descriptors(c.states));
        ASSERT_TRUE(testsupport::waitFor([&] { return ended; }));
        ASSERT_EQ(order.size(), all.size());
        QStringList names;
        for (const quint32 i : order)
            names.append(all[i].name);
        EXPECT_EQ(names, c.names) << c.states.type << c.states.name;
        EXPECT_TRUE(s.sortedOrder().empty());
    }
    // Largest first reads each hit's size.
    const auto bySize = CFileSort::descriptors({0, 0, 0, 2});
    CFileSearchHits hits{{"a", root}, {"big_py.txt", root + "/sub"}, {"main.py", root}};
    const std::vector<quint32> order = CFileSearch::sortHits(hits, bySize);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(hits[order[0]].name, "big_py.txt");
    EXPECT_TRUE(CFileSearch::sortHits(hits, {}).empty());
}

// The rows of a search: the hits in the order found, the walk's order
// applied only while the rows are still as found, one node made per row and
// kept, and a sort here once the rows have changed.
TEST_F(FileSearch, SearchRowsTakeTheWalksOrderOnlyWhileAsFound)
{
    ASSERT_TRUE(testsupport::writeFile(root + "/sub/deep/x.txt", QByteArray(100, 'x')));
    const QString sub = root + "/sub";
    const QString deep = root + "/sub/deep";
    const auto batches = [&] {
        return std::vector<CFileSearchHits>{{{"zz.txt", sub}, {"main.py", root}}, {{"deep_PY.c", deep}, {"x.txt", deep}}};
    };
    const auto names = [](GISearchRows& rows) {
        QStringList out;
        for (size_t r = 0; r < rows.size(); ++r)
            out << rows.at(r)->filename();
        return out;
    };
    const auto byName = CFileSort::descriptors({0, 1, 0, 0});

    GISearchRows rows;
    for (CFileSearchHits& hits : batches())
        rows.append(std::move(hits));
    EXPECT_EQ(names(rows), (QStringList{"zz.txt", "main.py", "deep_PY.c", "x.txt"}));
    EXPECT_EQ(rows.pathAt(2), deep + "/deep_PY.c");
    EXPECT_EQ(rows.paths(), (QStringList{sub + "/zz.txt", root + "/main.py", deep + "/deep_PY.c", deep + "/x.txt"}));
    const GISearchRows::Node main = rows.at(1);
    EXPECT_TRUE(rows.applyFoundOrder({2, 1, 3, 0}));
    EXPECT_EQ(names(rows), (QStringList{"deep_PY.c", "main.py", "x.txt", "zz.txt"}));
    EXPECT_EQ(rows.at(1), main);
    EXPECT_FALSE(rows.applyFoundOrder({0, 1, 2, 3}));
    // Largest first reads the sizes; equal ones keep their order.
    rows.sort(CFileSort::descriptors({0, 0, 0, 2}));
    EXPECT_EQ(names(rows), (QStringList{"x.txt", "deep_PY.c", "main.py", "zz.txt"}));
    EXPECT_EQ(rows.at(2), main);

    // A row taken out: the walk's order no longer fits them.
    GISearchRows removed;
    for (CFileSearchHits& hits : batches())
        removed.append(std::move(hits));
    removed.nodes().erase(removed.nodes().begin());
    EXPECT_FALSE(removed.applyFoundOrder({2, 1, 3, 0}));
    removed.sort(byName);
    EXPECT_EQ(names(removed), (QStringList{"deep_PY.c", "main.py", "x.txt"}));

    // Sorted by names while hits still come: the later ones follow, and the
    // next sort takes them in.
    GISearchRows growing;
    std::vector<CFileSearchHits> parts = batches();
    growing.append(std::move(parts[0]));
    growing.sort(byName);
    growing.append(std::move(parts[1]));
    EXPECT_EQ(names(growing), (QStringList{"main.py", "zz.txt", "deep_PY.c", "x.txt"}));
    EXPECT_FALSE(growing.inFoundOrder());
    growing.sort(byName);
    EXPECT_EQ(names(growing), (QStringList{"deep_PY.c", "main.py", "x.txt", "zz.txt"}));
    EXPECT_EQ(growing.takeAll()->batches.size(), 2u);
    EXPECT_TRUE(growing.empty());
}
