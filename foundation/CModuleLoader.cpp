/*
 * Finds a named symbol in a named shared library, loading the library on first use. Entries
 * registered through provide are consulted first, then handles already open, and only then the
 * modules folder. Both tables are function-local statics shared by all callers, and handles stay
 * open once stored.
 */
#include "foundation/CModuleLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>

#include <dlfcn.h>

namespace {

QHash<QString, void*>& handles()
{
    static QHash<QString, void*> loaded;
    return loaded;
}

QHash<QString, void*>& provided()
{
    static QHash<QString, void*> entries;
    return entries;
}

QString entryKey(const QString& name, const char* symbol)
{
    return name + QLatin1Char('/') + QLatin1String(symbol);
}

} // namespace

QString CModuleLoader::modulesFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/tarnvel"));
}

bool CModuleLoader::isLoaded(const QString& name)
{
    return handles().value(name) != nullptr;
}

void CModuleLoader::provide(const QString& name, const char* symbol, void* found)
{
    provided().insert(entryKey(name, symbol), found);
}

void* CModuleLoader::entry(const QString& name, const char* symbol)
{
    // A provided entry needs no library, so isLoaded stays false for a module served only this
    // way. A null entry counts as absent and falls through to the library.
    if (void* given = provided().value(entryKey(name, symbol)))
        return given;
    void* handle = handles().value(name);
    if (!handle) {
        const QString path = modulesFolder() + QStringLiteral("/libtarnvel_") + name + QStringLiteral(".so");
        // Every symbol at once, so that a missing one fails here and not in
        // the middle of a page.
        handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            qWarning("cannot load %s: %s", qPrintable(path), ::dlerror());
            return nullptr;
        }
        // Only a successful load is stored, so a failed one is tried again on the next call.
        handles().insert(name, handle);
    }
    void* found = ::dlsym(handle, symbol);
    if (!found)
        qWarning("module %s has no %s", qPrintable(name), symbol);
    return found;
}
