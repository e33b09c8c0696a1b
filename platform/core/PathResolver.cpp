#include "platform/core/PathResolver.h"

#include "platform/core/UniqueFd.h"

#include <QByteArrayList>
#include <QFile>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace platform {

namespace {

// The kernel's limit on links followed in one lookup.
constexpr int kMaxLinks = 40;
// A folder held only to look names up in it.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Puts the names of path in front of names, dropping empty ones and ".".
void prependNames(QByteArrayList& names, const QByteArray& path)
{
    QByteArrayList front;
    for (const QByteArray& n : path.split('/'))
        if (!n.isEmpty() && n != ".")
            front.append(n);
    names = front + names;
}

// The folder reached from "/" through folders (no links among them).
UniqueFd openFolders(const QByteArrayList& folders)
{
    UniqueFd dir(::open("/", kFolderFlags));
    for (const QByteArray& n : folders) {
        if (!dir)
            break;
        dir.reset(::openat(dir.get(), n.constData(), kFolderFlags));
    }
    return dir;
}

// The text of the link name in dir; empty when it cannot be read.
QByteArray linkText(int dir, const QByteArray& name)
{
    QByteArray text(256, Qt::Uninitialized);
    while (text.size() <= 65536) {
        const ssize_t n = ::readlinkat(dir, name.constData(), text.data(), size_t(text.size()));
        if (n < 0)
            return {};
        if (n < text.size()) {
            text.truncate(n);
            return text;
        }
        text.resize(text.size() * 2);
    }
    return {};
}

} // namespace

QString PathResolver::Parts::path() const
{
    if (found.isEmpty() || rest.isEmpty())
        return found;
    return (found == QLatin1String("/") ? found : found + QLatin1Char('/')) + rest.join(QLatin1Char('/'));
}

QString PathResolver::resolveLoose(const QString& path)
{
    return resolveParts(path).path();
}

PathResolver::Parts PathResolver::resolveParts(const QString& path)
{
    if (path.isEmpty())
        return {};
    QByteArray written = QFile::encodeName(path);
    if (!written.startsWith('/')) {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd)
            return {};
        written.prepend(QByteArray(cwd) + '/');
        ::free(cwd);
    }
    QByteArrayList todo;
    prependNames(todo, written);
    QByteArrayList done;    // resolved folders below "/"
    QByteArrayList pending; // names past the first one that could not be looked up
    UniqueFd dir = openFolders(done);
    int links = 0;
    while (!todo.isEmpty()) {
        const QByteArray name = todo.takeFirst();
        if (name == "..") {
            if (!pending.isEmpty()) {
                pending.removeLast();
            } else if (!done.isEmpty()) {
                done.removeLast();
                dir = openFolders(done);
            }
            continue;
        }
        if (!pending.isEmpty() || !dir) {
            pending.append(name);
            continue;
        }
        // Most names are folders: one call opens them, and refuses a link.
        UniqueFd next(::openat(dir.get(), name.constData(), kFolderFlags));
        if (next) {
            done.append(name);
            dir = std::move(next);
            continue;
        }
        struct stat st;
        if (::fstatat(dir.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            const QByteArray target = ++links <= kMaxLinks ? linkText(dir.get(), name) : QByteArray();
            if (target.isEmpty()) {
                pending.append(name);
                continue;
            }
            if (target.startsWith('/')) {
                done.clear();
                dir = openFolders(done);
            }
            prependNames(todo, target);
            continue;
        }
        pending.append(name);
    }
    Parts parts;
    parts.found = QFile::decodeName('/' + done.join('/'));
    for (const QByteArray& name : std::as_const(pending))
        parts.rest.append(QFile::decodeName(name));
    return parts;
}

} // namespace platform
