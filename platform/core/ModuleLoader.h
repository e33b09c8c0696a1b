#pragma once
#include <QString>

#include <functional>

namespace platform {

// Loads the libraries the app keeps out of its start (libtarnvel_NAME.so in
// the modules folder) on first use and finds their entry points. Safe on
// any thread: a large module may be loaded on a worker, and what its entry
// does then is up to the module's front.
class ModuleLoader {
public:
    // The entry point `symbol` of module `name`, loading the module the first
    // time; null, with the reason logged (and in `error` when given), when it
    // cannot be loaded.
    static void* entry(const QString& name, const char* symbol, QString* error = nullptr);
    // For a program that links a module's library itself (a test): `symbol`
    // of `name` is `found`, and the module is not loaded beside it, which
    // would put a second copy of its classes in the process.
    static void provide(const QString& name, const char* symbol, void* found);
    // For tests: `watch` runs on the loading thread just before a module is
    // loaded (and may hold that thread there); empty: none.
    static void setLoadWatch(std::function<void(const QString& name)> watch);
    // Whether module `name` is loaded.
    static bool isLoaded(const QString& name);
    // lib/tarnvel beside the folder of the program (build/bin and an
    // install's bin alike).
    static QString modulesFolder();
};

} // namespace platform
