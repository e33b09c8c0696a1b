#pragma once
#include <QString>

// Loads the libraries the app keeps out of its start (libtarnvel_NAME.so in
// the modules folder) on first use and finds their entry points. Main
// thread only.
class CModuleLoader {
public:
    // The entry point `symbol` of module `name`, loading the module the first
    // time; null, with the reason logged, when it cannot be loaded.
    static void* entry(const QString& name, const char* symbol);
    // Whether module `name` is loaded.
    static bool isLoaded(const QString& name);
    // lib/tarnvel beside the folder of the program (build/bin and an
    // install's bin alike).
    static QString modulesFolder();
};
