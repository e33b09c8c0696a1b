#pragma once
#include "files/screens/GISearchRows.h"
#include "files/screens/GITree.h"

// The tree a file-manager screen holds, with its multi-select selection (in
// the order picked) and the current search results.
class GIAccordion : public GITree {
public:
    using NodeList = std::vector<std::shared_ptr<GITreeNodeBase>>;

    static std::unique_ptr<GIAccordion> createGIAccordion(const QString& path, qint64 nodeType = GITreeNode::AllEntries);
    GIAccordion(const QString& path, qint64 nodeType);

    bool deleteAllSelect();
    QStringList allSelectPaths() const;
    static void addFolderFileToPaths(const QString& folder, QStringList& paths);
    QStringList allSelectPathsNoDir() const;
    QStringList allSearchPaths() const;
    // Refreshes the search rows made so far and removes those gone from
    // the disk (see GIAccordionViewController::dropVanishedSearchRows).
    bool checkAndRemoveTheSearchFiles();
    void deleteChooseSearchFiles();
    void deleteallSearchFiles();
    // Drops the cached rows and empties the selection.
    void clearSortedNodes() override;

    // Selection helpers.
    bool isSelected(const GITreeNodeBase* node) const;
    // Adds the node, or takes it out when already there; answers whether it
    // is selected now.
    bool toggleSelected(const std::shared_ptr<GITreeNodeBase>& node);

    NodeList& selectedNodes() { return _selectedNodes; }
    GISearchRows& searchRows() { return _searchRows; }

private:
    NodeList _selectedNodes;
    GISearchRows _searchRows;
};
