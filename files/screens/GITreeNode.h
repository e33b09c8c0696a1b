#pragma once
#include "files/screens/GITreeNodeBase.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// An entry as a node of a folder tree: its depth, whether it is open, its
// parent and its visible children, listed lazily on first need.
class GITreeNode : public GITreeNodeBase {
public:
    using Ptr = std::shared_ptr<GITreeNode>;
    using Children = std::vector<Ptr>;
    enum NodeType : qint64 { AllEntries = 1, FoldersOnly = 2 };

    // A child of a parent node (depth known on first ask).
    GITreeNode(const QString& name, GITreeNode* parent, qint64 nodeType);
    // A root (depth 0).
    GITreeNode(const QString& name, const QString& parentPath, qint64 nodeType);
    ~GITreeNode() override;

    QString absolutePath() const override;
    QString folderPath() const override;
    qint64 depth();

    // The visible children, listed first when not yet loaded; null for a
    // file.
    Children* children();
    bool isChildrenLoad() const { return _children.has_value(); }
    void appendChild(const Ptr& node);
    void justExpand();
    void collapse() { _expanded = false; }
    bool directoryIsExpanded() const { return _expanded; }
    GITreeNode* parent() const { return _parent; }
    qint64 nodeType() const { return _NodeType; }

    // The entries of the folder at folderPath that pass the hidden-suffix
    // list (and the node type), as children for a node of that folder to
    // adopt. Reads nothing of any node, so any thread may list.
    static Children listedChildren(const QString& folderPath, qint64 nodeType, const QStringList& hiddenSuffixes);
    // Takes children listed by listedChildren() for this node's folder;
    // false (nothing changes) when the children were listed meanwhile.
    bool adoptChildren(Children kids);

    // Adds the named entry of the folder as the last child; null when it is
    // hidden, already a child, or not in the folder.
    Ptr addOneChilden(const QString& name);
    // Removes the entry from disk (a folder with its contents; a link, never
    // its target) and then from the tree.
    bool deleteSelf();
    // Brings the loaded children of an expanded folder (and of its expanded
    // sub-folders) in line with the disk; sets *changed when anything was
    // added or removed. Unless relist, a folder whose entries cannot have
    // changed since it was listed (its time of change the same, well before
    // that listing, and the same hidden suffixes) is not listed again.
    void changeChildrenNodesRight(bool* changed, bool relist = false);
    // The folder's time of change as a stamp of a listing that begins now:
    // -1 when it is too recent to tell a later change by (or unknown).
    static qint64 listingStamp(const QString& folderPath);
    // The children were listed with that stamp and hidden suffixes.
    void rememberListing(qint64 stamp, const QStringList& hiddenSuffixes);

    // Whether the hidden-suffix list hides the name: "." + the text after
    // its last dot (or "." alone), compared exactly.
    static bool isHiddenName(const QString& name, const QStringList& hiddenSuffixes);
    // Removes an entry from disk without following links.
    static bool removeEntry(const QString& path);

private:
    static bool passesFilter(const QString& folderPath, const QString& name, const QStringList& hidden,
                             qint64 nodeType);
    void loadChildren();
    void detach();
    bool isListable();

    qint64 _depth = -1;
    bool _expanded = false;
    GITreeNode* _parent = nullptr;
    std::optional<Children> _children;
    qint64 _NodeType = AllEntries;
    qint64 _listedStamp = -1;
    QStringList _listedHidden;
};
