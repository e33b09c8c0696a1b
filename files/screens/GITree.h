#pragma once
#include "files/screens/CFileSort.h"
#include "files/screens/GITreeNode.h"

#include <QList>
#include <QVariantMap>

#include "platform/widgets/TableView.h"

// A folder shown as an expandable tree: the root's entries, each open
// folder's entries under it, flattened into the rows a table shows.
// Expanding, collapsing and adding one entry patch the rows in place and
// answer the exact range of rows changed.
class GITree {
public:
    struct Range {
        int location = 0;
        int length = 0;
        bool operator==(const Range&) const = default;
    };
    using Rows = std::vector<GITreeNode::Ptr>;

    GITree(const QString& path, qint64 nodeType);
    virtual ~GITree() = default;
    GITree(const GITree&) = delete;
    GITree& operator=(const GITree&) = delete;

    GITreeNode* baseDir() const { return _baseDir.get(); }
    // The visible rows, built (sorted, flattened) when not cached.
    const Rows& nodes();
    Range expandNodeAtIndex(int row);
    // Folders of more entries than this are listed and sorted off the main
    // thread when first expanded: listSorted(), then expandWithChildren().
    static constexpr int kListAtOnce = 2000;
    // The row is a folder not listed yet of more than kListAtOnce entries.
    bool expandNeedsListing(int row);
    // The children of the folder at folderPath, sorted; any thread.
    static GITreeNode::Children listSorted(const QString& folderPath, qint64 nodeType,
                                           const QStringList& hiddenSuffixes,
                                           const QList<CFileSort::Descriptor>& by);
    // Expands node with the children listSorted() gave in the order sortedBy;
    // the rows added (none when the node was listed meanwhile or is not
    // shown).
    Range expandWithChildren(const GITreeNode::Ptr& node, GITreeNode::Children kids,
                             const QList<CFileSort::Descriptor>& sortedBy);
    Range collapseNodeAtIndex(int row);
    // The row of the added entry (appended at the end of the rows until
    // the next rebuild), or -1.
    int addOneFileName(const QString& name);
    int getOneFileNameIndex(const QString& name);
    bool deleteAll();
    virtual void clearSortedNodes();
    // Brings the tree in line with the disk; force lists every expanded
    // folder again and rebuilds the rows.
    void checkAllShowNodes(bool force);
    void externSubPaths(const QStringList& names);
    static QList<platform::IndexPath> getTableIndexsFromRange(const Range& range);
    QList<QVariantMap> getNotesInfos();

    QList<CFileSort::Descriptor>& sortDescriptors() { return _sortDescriptors; }

private:
    void sortChildrenNodesOfNode(GITreeNode* node);
    void compositeSortedNodes(Rows& rows, GITreeNode* node);
    int insertChildren(GITreeNode* node, int at);
    static int visibleCount(GITreeNode* node);

    GITreeNode::Ptr _baseDir;
    QList<CFileSort::Descriptor> _sortDescriptors;
    std::optional<Rows> _sortedNodes;
};
