#include "platform/core/ModuleLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <dlfcn.h>

#include <utility>

namespace platform {

namespace {

// A module may be first used from a worker (an export, a recording).
QMutex& lock()
{
    static QMutex mutex;
    return mutex;
}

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

std::function<void(const QString&)>& loadWatch()
{
    static std::function<void(const QString&)> watch;
    return watch;
}

QString entryKey(const QString& name, const char* symbol)
{
    return name + QLatin1Char('/') + QLatin1String(symbol);
}

} // namespace

QString ModuleLoader::modulesFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/tarnvel"));
}

bool ModuleLoader::isLoaded(const QString& name)
{
    QMutexLocker locked(&lock());
    return handles().value(name) != nullptr;
}

void ModuleLoader::setLoadWatch(std::function<void(const QString& name)> watch)
{
    QMutexLocker locked(&lock());
    loadWatch() = std::move(watch);
}

void ModuleLoader::provide(const QString& name, const char* symbol, void* found)
{
    QMutexLocker locked(&lock());
    provided().insert(entryKey(name, symbol), found);
}

void* ModuleLoader::entry(const QString& name, const char* symbol, QString* error)
{
    void* handle = nullptr;
    std::function<void(const QString&)> watch;
    {
        QMutexLocker locked(&lock());
        if (void* given = provided().value(entryKey(name, symbol)))
            return given;
        handle = handles().value(name);
        watch = loadWatch();
    }
    if (!handle) {
        if (watch)
            watch(name);
        const QString path = modulesFolder() + QStringLiteral("/libtarnvel_") + name + QStringLiteral(".so");
        // Every symbol at once, so that a missing one fails here and not in
        // the middle of a page. Loading takes long for a large module: the
        // lock is not held meanwhile, so that a thread asking about another
        // module does not wait for it. A module loaded twice at once gives
        // the same handle twice.
        handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const QString why = QStringLiteral("cannot load %1: %2").arg(path, QString::fromLocal8Bit(::dlerror()));
            qWarning("%s", qPrintable(why));
            if (error)
                *error = why;
            return nullptr;
        }
        QMutexLocker locked(&lock());
        handles().insert(name, handle);
    }
    void* found = ::dlsym(handle, symbol);
    if (!found) {
        const QString why = QStringLiteral("module %1 has no %2").arg(name, QLatin1String(symbol));
        qWarning("%s", qPrintable(why));
        if (error)
            *error = why;
    }
    return found;
}

} // namespace platform
