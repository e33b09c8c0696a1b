#pragma once
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The names a script can reach without defining them: the top-level modules
// the interpreter that runs scripts finds on its search path (with the app's
// folders), its built-in modules and its builtins. Asks that interpreter in a
// process of its own; blocks (call from a worker). Nothing when it fails.
class CInterpreterNames {
public:
    static std::optional<QSet<QString>> list(const QStringList& extraFolders, QString* error = nullptr);
    // The same with the app's library and script folders.
    static std::optional<QSet<QString>> listForApp(QString* error = nullptr);
};
