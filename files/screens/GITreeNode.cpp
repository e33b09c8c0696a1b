/*
 * Lists folders into nodes when first needed, keeps loaded listings in line with the disk, and
 * adds or removes entries. A parent owns its children through shared pointers and they point back
 * with a plain pointer, so a node that leaves the tree but may live on is detached first.
 * children() starts a listing, which listedChildren() reads and adoptChildren() attaches; the two
 * are separate so that the reading can happen on another thread. A stamp remembered with the
 * listing lets a later check skip folders that did not change.
 */
#include "files/screens/GITreeNode.h"

#include "files/engine/CFileFunc.h"
#include "files/screens/COpenFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

GITreeNode::GITreeNode(const QString& name, GITreeNode* parent, qint64 nodeType)
    : GITreeNodeBase(name, QString()), _parent(parent), _NodeType(nodeType)
{
}

// Depth 0 without a parent is how isListable() knows the root. Nodes from listedChildren() are
// also made this way, until adoptChildren() resets them.
GITreeNode::GITreeNode(const QString& name, const QString& parentPath, qint64 nodeType)
    : GITreeNodeBase(name, parentPath), _depth(0), _NodeType(nodeType)
{
}

GITreeNode::~GITreeNode()
{
    // Children kept alive elsewhere (a selection) must not see a dead parent;
    // the others go with this node.
    if (_children)
        for (const Ptr& child : *_children)
            if (child.use_count() > 1)
                child->detach();
}

// Built by walking up the parents at every call, so renaming a folder changes the paths of
// everything below it at once.
QString GITreeNode::absolutePath() const
{
    if (_parent)
        return _parent->absolutePath() + QLatin1Char('/') + _name;
    return _parentPath + QLatin1Char('/') + _name;
}

QString GITreeNode::folderPath() const
{
    return _parent ? _parent->absolutePath() : _parentPath;
}

void GITreeNode::detach()
{
    // Keeps the path right for a node that outlives its place in the tree.
    if (_parent) {
        // Must come before _parent is cleared: a node c in /a/b keeps "/a/b" as its own parent
        // path.
        _parentPath = _parent->absolutePath();
        _parent = nullptr;
    }
}

// -1 means not worked out yet; the result is then kept.
qint64 GITreeNode::depth()
{
    if (_depth < 0)
        _depth = _parent ? _parent->depth() + 1 : 0;
    return _depth;
}

// "a.tar.gz" is tested as ".gz", ".profile" as ".profile", and both "README" and "notes." as ".".
// Upper and lower case differ.
bool GITreeNode::isHiddenName(const QString& name, const QStringList& hiddenSuffixes)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QStringView suffix = dot < 0 ? QStringView(u".") : QStringView(name).mid(dot);
    return std::any_of(hiddenSuffixes.begin(), hiddenSuffixes.end(), [suffix](const QString& s) { return s == suffix; });
}

bool GITreeNode::passesFilter(const QString& folderPath, const QString& name, const QStringList& hidden,
                              qint64 nodeType)
{
    if (isHiddenName(name, hidden))
        return false;
    if (nodeType != FoldersOnly)
        return true;
    // Folders, and entries whose existence cannot be told (a dangling link).
    struct stat st;
    const QByteArray path = QFile::encodeName(folderPath + QLatin1Char('/') + name);
    // stat() follows links, so a link to a folder passes here, although isDirectory() answers
    // false for it.
    return ::stat(path.constData(), &st) != 0 || S_ISDIR(st.st_mode);
}

// A folder that cannot be read gives an empty list, just as an empty one does.
GITreeNode::Children GITreeNode::listedChildren(const QString& folderPath, qint64 nodeType,
                                                const QStringList& hiddenSuffixes)
{
    Children children;
    if (const std::optional<QStringList> names = CFileFunc::listFolder(folderPath)) {
        children.reserve(size_t(names->size()));
        // Each stands alone, at the folder's path, until a node adopts it.
        for (const QString& name : *names)
            if (passesFilter(folderPath, name, hiddenSuffixes, nodeType))
                children.push_back(std::make_shared<GITreeNode>(name, folderPath, nodeType));
    }
    return children;
}

// Refused children are simply dropped. No stamp is recorded here: unless rememberListing()
// follows, the next check lists the folder again.
bool GITreeNode::adoptChildren(Children kids)
{
    if (_children)
        return false;
    for (const Ptr& child : kids) {
        child->_parent = this;
        child->_parentPath.clear();
        // They were made as roots of depth 0; -1 makes depth() count from the new parent.
        child->_depth = -1;
    }
    _children = std::move(kids);
    return true;
}

void GITreeNode::loadChildren()
{
    const QString path = absolutePath();
    const QStringList hidden = COpenFile::getFileExtension();
    // Taken before the listing, so that a change made while it runs gives the folder a later time
    // and is found by the next check.
    const qint64 stamp = listingStamp(path);
    if (adoptChildren(listedChildren(path, _NodeType, hidden)))
        rememberListing(stamp, hidden);
}

qint64 GITreeNode::listingStamp(const QString& folderPath)
{
    // A change in the same tick as the listing could keep the time: only a
    // time well in the past tells that nothing changed after it.
    constexpr qint64 kSettledNs = 2'000'000'000;
    struct stat st;
    timespec now;
    if (::stat(QFile::encodeName(folderPath).constData(), &st) != 0 || ::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return -1;
    const qint64 changed = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    const qint64 begins = qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    // For a folder changed at second 10, a listing at second 12 still gets -1, and one at second
    // 13 gets the time of change. A time in the future gives -1 too.
    return changed < begins - kSettledNs ? changed : -1;
}

void GITreeNode::rememberListing(qint64 stamp, const QStringList& hiddenSuffixes)
{
    _listedStamp = stamp;
    _listedHidden = hiddenSuffixes;
}

// isDirectory() does not follow links, so only the root may be a link to a folder. Links further
// down are never opened, which keeps a link to a folder above from making an endless tree.
bool GITreeNode::isListable()
{
    // The shown folder itself may be reached through a link.
    if (!_parent && _depth == 0 && !isDirectory())
        return QFileInfo(absolutePath()).isDir();
    return isDirectory();
}

// An unreadable folder gives an empty list, not null, because loadChildren() sets _children even
// when nothing could be read.
GITreeNode::Children* GITreeNode::children()
{
    if (!_children && isListable())
        loadChildren();
    return _children ? &*_children : nullptr;
}

void GITreeNode::appendChild(const Ptr& node)
{
    // Without this the new node alone would pass for a complete listing, and the folder's own
    // entries would never be loaded.
    if (!_children)
        loadChildren();
    node->_parent = this;
    _children->push_back(node);
}

// Only sets the flag; the listing waits for children().
void GITreeNode::justExpand()
{
    if (isListable())
        _expanded = true;
}

GITreeNode::Ptr GITreeNode::addOneChilden(const QString& name)
{
    if (isHiddenName(name, COpenFile::getFileExtension()))
        return nullptr;
    // If this call is what lists the folder, the new entry is already among the children and the
    // answer is null.
    Children* kids = children();
    if (!kids)
        return nullptr;
    for (const Ptr& child : *kids)
        if (child->filename() == name)
            return nullptr;
    const std::optional<QStringList> names = CFileFunc::listFolder(absolutePath());
    if (!names || !names->contains(name))
        return nullptr;
    auto node = std::make_shared<GITreeNode>(name, this, _NodeType);
    kids->push_back(node);
    return node;
}

bool GITreeNode::removeEntry(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0)
        return false;
    // lstat() above reads a link itself, so a link to a folder is unlinked here and its target
    // stays.
    if (S_ISDIR(st.st_mode))
        return QDir(path).removeRecursively(); // does not descend into links
    return ::unlink(native.constData()) == 0;
}

bool GITreeNode::deleteSelf()
{
    // The disk comes first: on failure the tree keeps the node, though part of a folder's contents
    // may already be gone.
    if (!removeEntry(absolutePath()))
        return false;
    if (!_parent) {
        if (_children)
            _children->clear();
        return true;
    }
    // Kept in a local because detach() clears _parent. After the erase no member may be used, as
    // this object may be gone.
    GITreeNode* parent = _parent;
    if (parent->_children) {
        Children& siblings = *parent->_children;
        for (auto it = siblings.begin(); it != siblings.end(); ++it)
            if (it->get() == this) {
                detach();
                siblings.erase(it); // may destroy this node
                break;
            }
    }
    return true;
}

// Closed folders are left alone and checked when they are expanded. *changed is only ever set to
// true, so the caller must start it at false.
void GITreeNode::changeChildrenNodesRight(bool* changed, bool relist)
{
    if (!_expanded || !_children || !isListable())
        return;
    const QString path = absolutePath();
    const QStringList hidden = COpenFile::getFileExtension();
    const qint64 stamp = listingStamp(path);
    Children& kids = *_children;
    // -1 stands for an unknown time, so two of them must not count as equal. Sub-folders are still
    // visited, since a change inside one does not alter this folder's time.
    if (!relist && _listedStamp >= 0 && stamp == _listedStamp && hidden == _listedHidden) {
        // Nothing was added, removed or renamed here since the listing.
        for (const Ptr& child : kids) {
            child->forgetProperties(); // it may have been written since
            child->changeChildrenNodesRight(changed);
        }
        return;
    }
    rememberListing(stamp, hidden);
    const std::optional<QStringList> names = CFileFunc::listFolder(path);
    // A folder that can no longer be read is treated as emptied.
    if (!names || names->isEmpty()) {
        if (!kids.empty()) {
            for (const Ptr& child : kids)
                child->detach();
            kids.clear();
            *changed = true;
        }
        return;
    }
    // Starts with every name on disk and loses those that have a node. With children a, b, c and
    // b, c, d on disk, a is detached, b and c stay the same nodes with their open state, and d is
    // left to be added.
    QSet<QString> remaining(names->begin(), names->end());
    Children kept;
    kept.reserve(kids.size());
    for (const Ptr& child : kids) {
        if (!remaining.contains(child->filename()) || isHiddenName(child->filename(), hidden)) {
            child->detach();
            *changed = true;
            continue;
        }
        remaining.remove(child->filename());
        child->forgetProperties(); // it may have been written since
        kept.push_back(child);
    }
    kids = std::move(kept);
    if (!remaining.isEmpty()) {
        const QString& here = path;
        // Walks the list and not the set, which has no order. New nodes go to the end; sorting is
        // up to the caller.
        for (const QString& name : *names)
            if (remaining.contains(name) && passesFilter(here, name, hidden, _NodeType)) {
                kids.push_back(std::make_shared<GITreeNode>(name, this, _NodeType));
                *changed = true;
            }
    }
    // Nodes just added are closed, so this returns at once for them.
    for (const Ptr& child : kids)
        child->changeChildrenNodesRight(changed, relist);
}
