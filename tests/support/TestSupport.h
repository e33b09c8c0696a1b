#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// Helpers shared by the tests: the temporary home of the test process, a
// real /usr/bin/python3 to check files with, and event-loop waiting.
namespace testsupport {

// The test process's temporary home folder (Documents/, Library/, tmp/).
QString home();
// Deletes and recreates the home folder's contents.
void resetHome();

struct ProcessResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
// Runs /usr/bin/python3 -c code with the arguments; stdin optional.
ProcessResult python(const QString& code, const QStringList& args = {}, const QByteArray& input = {});
ProcessResult run(const QString& program, const QStringList& args, const QByteArray& input = {});

// Processes events until pred() holds or the timeout passes; returns pred().
bool waitFor(const std::function<bool()>& pred, int timeoutMs = 5000);

// The source tree (the build's resources link into it) and the app program.
QString sourceDir();
QString appPath();

// Writes bytes to a file, creating the folders.
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

} // namespace testsupport
