/*
 * Holds the picked nodes and the search rows beside the tree, and lists or deletes the disk
 * entries behind them. Nodes are compared by pointer, not by path, and the selection shares
 * ownership, so a picked node lives at least until it is toggled out or the rows are cleared.
 */
#include "files/screens/GIAccordion.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

std::unique_ptr<GIAccordion> GIAccordion::createGIAccordion(const QString& path, qint64 nodeType)
{
    return std::make_unique<GIAccordion>(path, nodeType);
}

GIAccordion::GIAccordion(const QString& path, qint64 nodeType)
    : GITree(path, nodeType)
{
}

bool GIAccordion::deleteAllSelect()
{
    // Working on a copy keeps the loop valid and the nodes alive even if a deletion leads to the
    // selection being changed.
    const NodeList picked = _selectedNodes;
    for (const auto& node : picked) {
        if (auto* treeNode = dynamic_cast<GITreeNode*>(node.get()))
            treeNode->deleteSelf();
        else
            GITreeNode::removeEntry(node->absolutePath());
    }
    return true;
}

QStringList GIAccordion::allSelectPaths() const
{
    QStringList paths;
    for (const auto& node : _selectedNodes)
        paths.append(node->absolutePath());
    return paths;
}

void GIAccordion::addFolderFileToPaths(const QString& folder, QStringList& paths)
{
    // The set starts with the paths already listed, so a file picked together with its folder
    // appears once; the list itself keeps the order. Links to folders are not descended into, as
    // the iterator is not told to follow them.
    QSet<QString> known(paths.begin(), paths.end());
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!known.contains(path)) {
            known.insert(path);
            paths.append(path);
        }
    }
}

QStringList GIAccordion::allSelectPathsNoDir() const
{
    QStringList paths;
    for (const auto& node : _selectedNodes) {
        const QString path = node->absolutePath();
        if (node->isDirectory())
            addFolderFileToPaths(path, paths);
        else if (!paths.contains(path))
            paths.append(path);
    }
    return paths;
}

QStringList GIAccordion::allSearchPaths() const
{
    return _searchRows.paths();
}

bool GIAccordion::checkAndRemoveTheSearchFiles()
{
    return _searchRows.refreshMade();
}

void GIAccordion::deleteChooseSearchFiles()
{
    // A row goes only when its entry was really removed, so a file that could not be deleted stays
    // in the results. The erase works on the search rows, not on the list being looped over.
    for (const auto& node : _selectedNodes)
        if (GITreeNode::removeEntry(node->absolutePath()))
            std::erase(_searchRows.nodes(), node);
    checkAndRemoveTheSearchFiles();
}

void GIAccordion::deleteallSearchFiles()
{
    for (const QString& path : _searchRows.paths())
        GITreeNode::removeEntry(path);
    _searchRows = GISearchRows();
}

void GIAccordion::clearSortedNodes()
{
    GITree::clearSortedNodes();
    // A node newly made for the same path would not match an old pointer, so the selection cannot
    // carry over.
    _selectedNodes.clear();
}

bool GIAccordion::isSelected(const GITreeNodeBase* node) const
{
    for (const auto& n : _selectedNodes)
        if (n.get() == node)
            return true;
    return false;
}

bool GIAccordion::toggleSelected(const std::shared_ptr<GITreeNodeBase>& node)
{
    // The size shows whether the erase found the node. A first toggle appends it and answers true,
    // a second removes it and answers false.
    const auto before = _selectedNodes.size();
    std::erase(_selectedNodes, node);
    if (_selectedNodes.size() != before)
        return false;
    _selectedNodes.push_back(node);
    return true;
}
