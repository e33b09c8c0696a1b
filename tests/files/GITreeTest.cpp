#include "files/screens/CFileSort.h"
#include "files/screens/COpenFile.h"
#include "files/screens/GIAccordion.h"
#include "foundation/engine/CPropertyFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <vector>

namespace {

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetHome();
        COpenFile::clearFileExtension();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { COpenFile::clearFileExtension(); }

    QString path(const QString& rel) const { return dir.path() + QLatin1Char('/') + rel; }
    void file(const QString& rel, const QByteArray& bytes = "x", qint64 mtime = 0)
    {
        ASSERT_TRUE(testsupport::writeFile(path(rel), bytes));
        if (mtime) {
            utimbuf t{time_t(mtime), time_t(mtime)};
            ::utime(QFile::encodeName(path(rel)).constData(), &t);
        }
    }
    void folder(const QString& rel) { ASSERT_TRUE(QDir().mkpath(path(rel))); }
    static QStringList names(GITree& tree)
    {
        QStringList out;
        for (const auto& n : tree.nodes())
            out.append(QString(int(n->depth() - 1), QLatin1Char(' ')) + n->filename());
        return out;
    }
    static QStringList fullRebuild(GITree& tree)
    {
        tree.clearSortedNodes();
        return names(tree);
    }

    QTemporaryDir dir;
};

QList<CFileSort::Descriptor> defaultOrder()
{
    return CFileSort::descriptors(CFileSort::States{});
}

} // namespace

TEST_F(TreeTest, HiddenSuffixesAndFoldersOnly)
{
    folder("a.svn");
    file("b.SVN");
    folder("sub");
    file("plain");
    ASSERT_EQ(::symlink("/nonexistent/target", QFile::encodeName(path("dangling")).constData()), 0);

    GITree all(dir.path(), GITreeNode::AllEntries);
    all.sortDescriptors() = defaultOrder();
    EXPECT_EQ(names(all), (QStringList{"dangling", "plain", "sub", "b.SVN"}));

    GITree folders(dir.path(), GITreeNode::FoldersOnly);
    folders.sortDescriptors() = defaultOrder();
    EXPECT_EQ(names(folders), (QStringList{"dangling", "sub"}));
    // A file made behind the tree's back never shows in a folders-only tree.
    file("late.txt");
    folders.checkAllShowNodes(false);
    EXPECT_EQ(names(folders), (QStringList{"dangling", "sub"}));

    // A list holding "." hides names without a dot.
    COpenFile::changeFileExtension({"."});
    GITree dotted(dir.path(), GITreeNode::AllEntries);
    dotted.sortDescriptors() = defaultOrder();
    EXPECT_EQ(names(dotted), (QStringList{"a.svn", "b.SVN", "late.txt"}));
}

TEST_F(TreeTest, ExpandCollapsePatchesRowsLikeAFullBuild)
{
    folder("A/inner");
    file("A/a1");
    file("A/a2");
    file("A/inner/i1");
    file("A/inner/i2");
    file("A/inner/i3");
    folder("B");
    file("B/b1");
    file("z.txt");

    GITree tree(dir.path(), GITreeNode::AllEntries);
    tree.sortDescriptors() = defaultOrder();
    EXPECT_EQ(names(tree), (QStringList{"A", "B", "z.txt"}));

    EXPECT_EQ(tree.expandNodeAtIndex(0), (GITree::Range{1, 3}));
    EXPECT_EQ(tree.expandNodeAtIndex(3), (GITree::Range{4, 3})); // inner
    EXPECT_EQ(tree.expandNodeAtIndex(7), (GITree::Range{8, 1})); // B
    const QStringList open = {"A", " a1", " a2", " inner", "  i1", "  i2", "  i3", "B", " b1", "z.txt"};
    EXPECT_EQ(names(tree), open);

    // Collapsing A removes its 2 entries, its folder and the folder's 3.
    EXPECT_EQ(tree.collapseNodeAtIndex(0), (GITree::Range{1, 6}));
    EXPECT_EQ(names(tree), (QStringList{"A", "B", " b1", "z.txt"}));
    EXPECT_EQ(names(tree), fullRebuild(tree));

    // Opening A again brings back the open sub-folder, in rebuild order.
    EXPECT_EQ(tree.expandNodeAtIndex(0), (GITree::Range{1, 6}));
    EXPECT_EQ(names(tree), open);
    EXPECT_EQ(fullRebuild(tree), open);

    // A file row neither expands nor collapses anything.
    EXPECT_EQ(tree.expandNodeAtIndex(9), (GITree::Range{10, 0}));
    EXPECT_EQ(tree.getOneFileNameIndex("i2"), 5);
    EXPECT_EQ(tree.getOneFileNameIndex("missing"), -1);
}

TEST_F(TreeTest, AddOneNameAndResyncWithTheDisk)
{
    folder("sub");
    file("sub/top.txt");
    file("top.txt");
    folder(".svn");
    file("m.txt");

    GIAccordion tree(dir.path(), GITreeNode::AllEntries);
    tree.sortDescriptors() = defaultOrder();
    tree.expandNodeAtIndex(0);
    // The upper row wins for a name found at two depths.
    EXPECT_EQ(names(tree), (QStringList{"sub", " top.txt", "m.txt", "top.txt"}));
    EXPECT_EQ(tree.getOneFileNameIndex("top.txt"), 1);

    // Already shown, hidden, or not on disk: no row.
    EXPECT_EQ(tree.addOneFileName("m.txt"), -1);
    EXPECT_EQ(tree.addOneFileName(".svn"), -1);
    EXPECT_EQ(tree.addOneFileName("ghost"), -1);
    file("a.txt");
    EXPECT_EQ(tree.addOneFileName("a.txt"), 4);
    EXPECT_EQ(names(tree).last(), "a.txt");

    // A re-sync with nothing changed (a hidden entry included) keeps rows
    // and selection.
    tree.selectedNodes().push_back(tree.nodes()[2]);
    tree.checkAllShowNodes(false);
    EXPECT_EQ(tree.selectedNodes().size(), 1u);
    EXPECT_EQ(names(tree).last(), "a.txt");

    // Removed and created behind the tree's back, also inside the open folder.
    ASSERT_TRUE(QFile::remove(path("m.txt")));
    ASSERT_TRUE(QFile::remove(path("sub/top.txt")));
    file("sub/new.txt");
    file("b.txt");
    tree.checkAllShowNodes(false);
    EXPECT_TRUE(tree.selectedNodes().empty());
    EXPECT_EQ(names(tree), (QStringList{"sub", " new.txt", "a.txt", "b.txt", "top.txt"}));

    // The shown folder vanishing empties the list instead of failing.
    ASSERT_TRUE(QDir(dir.path()).removeRecursively());
    tree.checkAllShowNodes(false);
    EXPECT_TRUE(tree.nodes().empty());
}

TEST_F(TreeTest, SortCriteriaAndTheirFile)
{
    file("b.py", "12345", 3000);
    file("a.py", "1", 1000);
    file("c.md", "123", 2000);
    folder("dir");

    GITree tree(dir.path(), GITreeNode::AllEntries);
    struct Case {
        CFileSort::States states;
        QStringList order;
    };
    const Case cases[] = {
        {{1, 1, 0, 0}, {"dir", "c.md", "a.py", "b.py"}},
        {{0, 2, 0, 0}, {"dir", "c.md", "b.py", "a.py"}},
        {{0, 0, 1, 0}, {"a.py", "c.md", "b.py", "dir"}},
        {{0, 0, 2, 0}, {"dir", "b.py", "c.md", "a.py"}},
        {{2, 0, 0, 2}, {"b.py", "a.py", "c.md", "dir"}},
        {{7, 1, 0, 0}, {"a.py", "b.py", "c.md", "dir"}}, // out of range counts as off
    };
    // Keep "dir" newest for the date cases.
    utimbuf t{5000, 5000};
    ::utime(QFile::encodeName(path("dir")).constData(), &t);
    for (const Case& c : cases) {
        tree.sortDescriptors() = CFileSort::descriptors(c.states);
        tree.clearSortedNodes();
        EXPECT_EQ(names(tree), c.order) << c.states.type << c.states.name << c.states.date << c.states.size;
    }
    // Tapping date first still leaves type, name, date, size in that order.
    EXPECT_EQ(CFileSort::descriptors({1, 1, 2, 1}),
              (QList<CFileSort::Descriptor>{{CFileSort::Key::Type, true},
                                            {CFileSort::Key::Name, true},
                                            {CFileSort::Key::Date, false},
                                            {CFileSort::Key::Size, true}}));
    EXPECT_EQ(CFileSort::nextState(0), 1);
    EXPECT_EQ(CFileSort::nextState(1), 2);
    EXPECT_EQ(CFileSort::nextState(2), 0);
    EXPECT_EQ(CFileSort::nextState(9), 0);

    // The file: defaults when missing; missing keys keep defaults; Python
    // reads what was written.
    EXPECT_EQ(CFileSort::load(), (CFileSort::States{1, 1, 0, 0}));
    ASSERT_TRUE(CPropertyFile::writePropertyToFile_andPath(QVariantMap{{"size", 2}}, "fileSystemData.plist"));
    EXPECT_EQ(CFileSort::load(), (CFileSort::States{1, 1, 0, 2}));
    ASSERT_TRUE(CFileSort::save({0, 2, 1, 0}));
    const auto py = testsupport::python(
        "import plistlib,sys; d=plistlib.load(open(sys.argv[1],'rb')); print(d['type'],d['name'],d['date'],d['size'])",
        {CPropertyFile::documentsFile("fileSystemData.plist")});
    EXPECT_EQ(py.exitCode, 0) << py.err.constData();
    EXPECT_EQ(py.out.trimmed(), "0 2 1 0");
}

TEST(FileSortTest, NamesSharingLongPrefixesSortAsAPlainComparisonDoes)
{
    // Names built from pieces so that many share 4, 8 or more leading units,
    // differ in case only, end inside or at the end of a group of four
    // units, repeat exactly, or hold units above ASCII; enough of them that
    // a sort spread over threads splits them into runs.
    const QStringList pieces{"report final", "Notes_", "a", "A", "ab", "abcd", "abcde", "é", "😀", "1", "12",
                             ".", ".py", ".PY", ".Py", ".json", ".tar.gz", "..", "data-set"};
    QRandomGenerator rng(7);
    std::vector<QString> names;
    for (int i = 0; i < 40000; ++i) {
        QString name;
        const int parts = 1 + int(rng.bounded(5));
        for (int p = 0; p < parts; ++p)
            name += pieces.at(int(rng.bounded(pieces.size())));
        names.push_back(name);
        if (i % 9 == 0)
            names.push_back(name);
    }
    const auto extension = [](const QString& name) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        return dot <= 0 ? QString() : name.mid(dot + 1).toLower();
    };
    std::vector<QString> extensions;
    for (const QString& name : names)
        extensions.push_back(extension(name));
    const std::vector<QStringView> views(names.begin(), names.end());
    for (const int type : {0, 1, 2})
        for (const int name : {0, 1, 2}) {
            const QList<CFileSort::Descriptor> by = CFileSort::descriptors({type, name, 0, 0});
            std::vector<quint32> wanted(names.size());
            for (size_t i = 0; i < wanted.size(); ++i)
                wanted[i] = quint32(i);
            std::stable_sort(wanted.begin(), wanted.end(), [&](quint32 a, quint32 b) {
                for (const CFileSort::Descriptor& d : by) {
                    int cmp = d.key == CFileSort::Key::Type ? extensions[a].compare(extensions[b])
                                                            : names[a].compare(names[b]);
                    cmp = cmp < 0 ? -1 : cmp > 0 ? 1 : 0;
                    if (cmp != 0)
                        return (d.ascending ? cmp : -cmp) < 0;
                }
                return false;
            });
            for (const bool spread : {false, true})
                EXPECT_EQ(CFileSort::sortedOrderOfNames(views, by, spread), wanted)
                    << "type " << type << " name " << name << " spread " << spread;
        }
}

TEST_F(TreeTest, DeleteRenameAndSelectionPaths)
{
    folder("keep");
    file("keep/inside.txt", "secret");
    folder("d/e");
    file("d/e/f.txt");
    file("d/g.txt");
    file("x.txt");
    ASSERT_EQ(::symlink(QFile::encodeName(path("keep")).constData(), QFile::encodeName(path("link")).constData()), 0);

    GIAccordion tree(dir.path(), GITreeNode::AllEntries);
    tree.sortDescriptors() = defaultOrder();
    const int d = tree.getOneFileNameIndex("d");
    tree.expandNodeAtIndex(d);
    const auto& rows = tree.nodes();
    // A folder and a file inside it: the file is listed once.
    tree.selectedNodes().push_back(rows[size_t(d)]);
    tree.selectedNodes().push_back(rows[size_t(tree.getOneFileNameIndex("g.txt"))]);
    QStringList noDir = tree.allSelectPathsNoDir();
    noDir.sort();
    EXPECT_EQ(noDir, (QStringList{path("d/e/f.txt"), path("d/g.txt")}));

    // A link is a file here: never expanded; deleting it keeps its target.
    auto link = rows[size_t(tree.getOneFileNameIndex("link"))];
    EXPECT_FALSE(link->isDirectory());
    EXPECT_EQ(tree.expandNodeAtIndex(tree.getOneFileNameIndex("link")).length, 0);
    EXPECT_TRUE(link->deleteSelf());
    EXPECT_TRUE(QFile::exists(path("keep/inside.txt")));

    // Renames never replace and never leave the folder.
    auto x = tree.nodes()[size_t(tree.getOneFileNameIndex("x.txt"))];
    for (const QString& bad : {QString("keep"), QString(""), QString("."), QString(".."), QString("../out"),
                               QString("a/b"), QString("nul") + QChar(0)}) {
        EXPECT_FALSE(x->changeFileName(bad)) << bad.toStdString();
        EXPECT_EQ(x->filename(), "x.txt");
    }
    EXPECT_TRUE(x->changeFileName(QString::fromUtf8("文件 😀.txt")));
    EXPECT_TRUE(QFile::exists(path(QString::fromUtf8("文件 😀.txt"))));

    // A selected node whose folder was removed keeps its real path and
    // fails to delete instead of reaching another place.
    tree.clearSortedNodes();
    EXPECT_TRUE(tree.selectedNodes().empty());
    tree.expandNodeAtIndex(tree.getOneFileNameIndex("d"));
    auto g = tree.nodes()[size_t(tree.getOneFileNameIndex("g.txt"))];
    auto dNode = tree.nodes()[size_t(tree.getOneFileNameIndex("d"))];
    tree.selectedNodes() = {dNode, g};
    EXPECT_TRUE(tree.deleteAllSelect());
    EXPECT_FALSE(QFile::exists(path("d")));
    EXPECT_EQ(g->absolutePath(), path("d/g.txt"));
    tree.clearSortedNodes(); // as every caller does after a delete
    QStringList left = names(tree);
    EXPECT_EQ(left, (QStringList{"keep", QString::fromUtf8("文件 😀.txt")}));
}
