/*
 * Runs a short Python script in a separate interpreter and turns the lines it prints into a set of
 * names. listForApp supplies the app's folders, which list passes as arguments; the output is read
 * only after the process has ended normally with code 0. Failures go through one helper that
 * reports the reason and leaves no process running.
 */
#include "console/engine/CInterpreterNames.h"

#include "foundation/engine/CAppPaths.h"

#include <QProcess>

namespace {

// The search path the host builds: the interpreter's own, the system's
// package folders, then the folders the app adds.
const char kScript[] = R"(import builtins, pkgutil, site, sys
paths = [p for p in sys.path + site.getsitepackages() + sys.argv[1:] if p]
names = set(sys.builtin_module_names) | set(dir(builtins))
names.update(m.name for m in pkgutil.iter_modules(paths))
sys.stdout.write("\n".join(sorted(names)))
)";

} // namespace

std::optional<QSet<QString>> CInterpreterNames::list(const QStringList& extraFolders, QString* error)
{
    QProcess python;
    // Standard error stays apart, so that a warning is not taken for a name and its text can
    // explain a failed exit.
    python.setProcessChannelMode(QProcess::SeparateChannels);
    // A read from standard input meets the end of file at once instead of waiting.
    python.setStandardInputFile(QProcess::nullDevice());
    // Isolated: no user site, no PYTHON* variables, no current folder on the path.
    python.start(QStringLiteral(PYHOST_PYTHON_PROGRAM),
                 QStringList{QStringLiteral("-I"), QStringLiteral("-c"), QString::fromUtf8(kScript)} + extraFolders);
    auto fail = [&](const QString& why) -> std::optional<QSet<QString>> {
        if (error)
            *error = why;
        // After a timeout the process still runs: it is killed, then waited for without limit,
        // before the QProcess goes out of scope.
        if (python.state() != QProcess::NotRunning) {
            python.kill();
            python.waitForFinished(-1);
        }
        return std::nullopt;
    };
    if (!python.waitForStarted(30000))
        return fail(python.errorString());
    // The start and the answer each have 30000 ms, so a call may block for about a minute.
    if (!python.waitForFinished(30000))
        return fail(QStringLiteral("the interpreter did not answer"));
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return fail(QString::fromLocal8Bit(python.readAllStandardError()).trimmed());
    QSet<QString> names;
    for (const QString& line : QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!line.isEmpty())
            names.insert(line);
    // The script's names include the builtins, so an empty set counts as a failure and not as an
    // answer.
    if (names.isEmpty())
        return fail(QStringLiteral("the interpreter named nothing"));
    return names;
}

std::optional<QSet<QString>> CInterpreterNames::listForApp(QString* error)
{
    return list({CAppPaths::getScriptLibPath(), CAppPaths::getScriptOtherLibPath(),
                 CAppPaths::getSaveGroupPath(QStringLiteral("script"))},
                error);
}
