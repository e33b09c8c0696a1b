#pragma once
#include <QString>
#include <QStringList>

namespace platform {

// Where a path leads, for checks that must agree with the kernel about the
// place a write through the path would reach.
class PathResolver {
public:
    // The absolute path with every existing link resolved and every ".."
    // taken from the folder it really follows (after a link, its target's
    // parent). A dangling link is followed to where it points. Past the
    // first name that cannot be looked up (missing, not a folder, no search
    // permission, a link loop) the rest is kept as written, cleaned of ".",
    // ".." and doubled "/"; a later ".." that climbs back into existing
    // folders goes on resolving there. A relative path is taken from the
    // current folder; an empty path, or a relative one when the current
    // folder is unknown, gives an empty string. No length limit applies.
    static QString resolveLoose(const QString& path);

    // The same split where the lookup stopped: the deepest folder reached,
    // links resolved, and the names past it as written (cleaned). An empty
    // `found` stands for a path that gives an empty string.
    struct Parts {
        QString found;
        QStringList rest;
        QString path() const;
    };
    static Parts resolveParts(const QString& path);
};

} // namespace platform
