/*
 * Keeps a folder tree and a flat list of its visible rows in step. nodes() builds the list when
 * none is cached: it sorts every open level, then walks the tree depth first. Expanding and
 * collapsing patch the cached list and answer the rows touched, while other changes drop it so
 * that the next nodes() builds it anew. A large folder takes a longer path: expandNeedsListing()
 * spots it, listSorted() may run on another thread, and expandWithChildren() puts the result into
 * the tree.
 */
#include "files/screens/GITree.h"

#include "platform/core/MemoryPages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <iterator>

#include <dirent.h>

GITree::GITree(const QString& path, qint64 nodeType)
{
    // "/home/a/" becomes name "a" in "/home". For "/" both parts are empty, and absolutePath()
    // joins them back to "/".
    QString clean = QDir::cleanPath(path);
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? clean : clean.mid(slash + 1);
    const QString parent = slash < 0 ? QString() : clean.left(slash);
    _baseDir = std::make_shared<GITreeNode>(name, parent, nodeType);
    // The root must be open, or changeChildrenNodesRight() would return at once and no change on
    // disk would be seen.
    _baseDir->justExpand();
}

// Goes down into open folders only. An open folder not listed yet is listed here, by children().
void GITree::sortChildrenNodesOfNode(GITreeNode* node)
{
    GITreeNode::Children* kids = node->children();
    if (!kids)
        return;
    CFileSort::sort(*kids, _sortDescriptors);
    for (const GITreeNode::Ptr& child : *kids)
        if (child->directoryIsExpanded())
            sortChildrenNodesOfNode(child.get());
}

// A folder comes right before its contents: an open a holding x and y, then b, gives a, x, y, b.
void GITree::compositeSortedNodes(Rows& rows, GITreeNode* node)
{
    GITreeNode::Children* kids = node->children();
    if (!kids)
        return;
    for (const GITreeNode::Ptr& child : *kids) {
        rows.push_back(child);
        if (child->directoryIsExpanded())
            compositeSortedNodes(rows, child.get());
    }
}

// The reference is to the cache itself, so later expanding or collapsing changes the rows seen
// through it.
const GITree::Rows& GITree::nodes()
{
    if (!_sortedNodes) {
        sortChildrenNodesOfNode(_baseDir.get());
        Rows rows;
        if (GITreeNode::Children* kids = _baseDir->children())
            rows.reserve(kids->size());
        compositeSortedNodes(rows, _baseDir.get());
        _sortedNodes = std::move(rows);
    }
    return *_sortedNodes;
}

// Needs cached rows, with `at` no greater than their number. children() runs before
// visibleCount(), which counts an unlisted folder as 0.
int GITree::insertChildren(GITreeNode* node, int at)
{
    GITreeNode::Children* kids = node->children();
    if (!kids)
        return 0;
    Rows sub;
    platform::MemoryPages::reserve(sub, size_t(visibleCount(node)));
    compositeSortedNodes(sub, node);
    Rows& rows = *_sortedNodes;
    // Doubling keeps repeated expansions from copying the whole list each time: 10,000 rows
    // gaining 50 reserve room for 20,000.
    if (rows.capacity() < rows.size() + sub.size())
        platform::MemoryPages::reserve(rows, std::max(2 * rows.size(), rows.size() + sub.size()));
    rows.insert(rows.begin() + at, std::make_move_iterator(sub.begin()), std::make_move_iterator(sub.end()));
    return int(sub.size());
}

// Meant for a closed row, since the children are inserted without looking for rows already there.
// A bad row or a file gives an empty range.
GITree::Range GITree::expandNodeAtIndex(int row)
{
    const Rows& rows = nodes();
    if (row < 0 || row >= int(rows.size()))
        return {row + 1, 0};
    GITreeNode::Ptr node = rows[size_t(row)];
    if (!node->isDirectory())
        return {row + 1, 0};
    const bool wasLoaded = node->isChildrenLoad();
    node->justExpand();
    bool changed = false;
    // Comes after justExpand(), as a closed node is skipped. It updates a folder listed before;
    // one never listed is listed by the sort below.
    node->changeChildrenNodesRight(&changed);
    if (changed || !wasLoaded)
        sortChildrenNodesOfNode(node.get());
    return {row + 1, insertChildren(node.get(), row + 1)};
}

namespace {

// The folder holds more than `most` entries besides "." and "..".
bool hasMoreEntriesThan(const QString& folder, int most)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    int count = 0;
    // "." and ".." are counted too, hence the 2. For a limit of 2000 the loop stops at 2003
    // entries, however large the folder is.
    while (count <= most + 2 && ::readdir(dir))
        ++count;
    ::closedir(dir);
    return count > most + 2;
}

} // namespace

bool GITree::expandNeedsListing(int row)
{
    const Rows& rows = nodes();
    if (row < 0 || row >= int(rows.size()))
        return false;
    GITreeNode* node = rows[size_t(row)].get();
    // The cheap tests come first, so the folder is opened only for an unlisted one.
    return !node->isChildrenLoad() && node->isDirectory() && hasMoreEntriesThan(node->absolutePath(), kListAtOnce);
}

// The new nodes belong to no tree yet, so sorting them may read their attributes without touching
// nodes another thread uses.
GITreeNode::Children GITree::listSorted(const QString& folderPath, qint64 nodeType, const QStringList& hiddenSuffixes,
                                        const QList<CFileSort::Descriptor>& by)
{
    GITreeNode::Children kids = GITreeNode::listedChildren(folderPath, nodeType, hiddenSuffixes);
    CFileSort::sort(kids, by);
    return kids;
}

GITree::Range GITree::expandWithChildren(const GITreeNode::Ptr& node, GITreeNode::Children kids,
                                         const QList<CFileSort::Descriptor>& sortedBy)
{
    if (!node->adoptChildren(std::move(kids)))
        return {0, 0};
    // The order may have been changed while the listing ran.
    if (sortedBy != _sortDescriptors)
        CFileSort::sort(*node->children(), _sortDescriptors);
    node->justExpand();
    if (!_sortedNodes)
        return {0, 0};
    // Looked up by node, as its row may have moved meanwhile. A node not shown stays open and
    // appears with its children once its parent is opened.
    const auto at = std::find(_sortedNodes->begin(), _sortedNodes->end(), node);
    if (at == _sortedNodes->end())
        return {0, 0};
    const int row = int(at - _sortedNodes->begin()) + 1;
    return {row, insertChildren(node.get(), row)};
}

// Counts all levels below without listing anything: three children, one of them open with two,
// make 5.
int GITree::visibleCount(GITreeNode* node)
{
    if (!node->directoryIsExpanded() || !node->isChildrenLoad())
        return 0;
    GITreeNode::Children* kids = node->children();
    int count = int(kids->size());
    for (const GITreeNode::Ptr& child : *kids)
        count += visibleCount(child.get());
    return count;
}

GITree::Range GITree::collapseNodeAtIndex(int row)
{
    const Rows& rows = nodes();
    if (row < 0 || row >= int(rows.size()))
        return {row + 1, 0};
    GITreeNode* node = rows[size_t(row)].get();
    // Counted before collapse(), since a closed node counts 0. With rows a, x, y, b, collapsing
    // row 0 erases two rows and answers {1, 2}. Folders inside keep their open state for the next
    // expansion.
    const int count = std::min(visibleCount(node), int(rows.size()) - row - 1);
    _sortedNodes->erase(_sortedNodes->begin() + row + 1, _sortedNodes->begin() + row + 1 + count);
    node->collapse();
    return {row + 1, count};
}

// Adds to the root folder only. The answer is also -1 when the entry was added but no rows are
// cached; the next nodes() then shows it.
int GITree::addOneFileName(const QString& name)
{
    GITreeNode::Ptr node = _baseDir->addOneChilden(name);
    if (!node || !_sortedNodes)
        return -1;
    _sortedNodes->push_back(node);
    return int(_sortedNodes->size()) - 1;
}

// Compares names, not paths, so the first match may lie in any open folder.
int GITree::getOneFileNameIndex(const QString& name)
{
    const Rows& rows = nodes();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i]->filename() == name)
            return int(i);
    return -1;
}

// Removes the shown folder itself from disk, not just its contents.
bool GITree::deleteAll()
{
    return _baseDir->deleteSelf();
}

void GITree::clearSortedNodes()
{
    _sortedNodes.reset();
}

// A file rewritten in place does not count as a change, so without force the rows keep their order
// even when sorted by an attribute.
void GITree::checkAllShowNodes(bool force)
{
    bool changed = false;
    _baseDir->changeChildrenNodesRight(&changed, force);
    if (changed || force)
        clearSortedNodes();
}

// Opens one level per name and stops at the first one missing, leaving those before it open.
// Cached rows are not patched, so they show the result only after a rebuild.
void GITree::externSubPaths(const QStringList& names)
{
    GITreeNode* current = _baseDir.get();
    for (const QString& name : names) {
        GITreeNode::Children* kids = current->children();
        GITreeNode* found = nullptr;
        if (kids)
            for (const GITreeNode::Ptr& child : *kids)
                if (child->filename() == name) {
                    found = child.get();
                    break;
                }
        if (!found)
            return;
        found->justExpand();
        current = found;
    }
}

// {3, 2} gives {0, 3} and {0, 4}.
QList<platform::IndexPath> GITree::getTableIndexsFromRange(const Range& range)
{
    QList<platform::IndexPath> paths;
    paths.reserve(range.length);
    for (int i = 0; i < range.length; ++i)
        paths.append({0, range.location + i});
    return paths;
}

QList<QVariantMap> GITree::getNotesInfos()
{
    QList<QVariantMap> infos;
    for (const GITreeNode::Ptr& node : nodes())
        infos.append({{QStringLiteral("isFold"), node->isDirectory()},
                      {QStringLiteral("ext"), node->fileExtension()},
                      {QStringLiteral("fullpath"), node->absolutePath()},
                      {QStringLiteral("name"), node->filename()}});
    return infos;
}
