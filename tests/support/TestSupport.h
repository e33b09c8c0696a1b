#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class QColor;
class QImage;
class QObject;
class QRect;

// Helpers shared by the tests: the temporary home of the test process, a
// real /usr/bin/python3 to check files with, and event-loop waiting.
namespace testsupport {

// The test process's temporary home folder (Documents/, Library/, tmp/).
QString home();
// Deletes and recreates the home folder's contents.
void resetHome();
// Writes the settings a fresh test home starts with (help off), unless the
// home has settings already.
void seedHome();

struct ProcessResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
// Runs /usr/bin/python3 -c code with the arguments; stdin optional. Both it
// and readFile() see files after the writes the app has queued.
ProcessResult python(const QString& code, const QStringList& args = {}, const QByteArray& input = {});
ProcessResult run(const QString& program, const QStringList& args, const QByteArray& input = {});

// How long a test waits for something that must happen. It is a guard
// against a hang, never a measure of speed: a loaded machine may be slow.
constexpr int kHangGuardMs = 30000;

// Processes events until pred() holds or the timeout passes; returns pred().
bool waitFor(const std::function<bool()>& pred, int timeoutMs = kHangGuardMs);

// Runs the main thread's events until every call posted to it before this
// one (platform::MainThread::post without a context) has run: a test that
// checks that something did not happen waits for this instead of sleeping.
bool drainPosted();

// Runs the context's delayed calls that are still to run (those of one key,
// or all; platform::MainThread::after) now instead of at their time, and
// waits until they have run; answers how many there were.
int runDelayedNow(QObject* context, const QString& key = {});

// The source tree (the build's resources link into it) and the app program.
QString sourceDir();
QString appPath();

// The colour most pixels of the area of a picture have (the whole picture
// when the area is empty): the background of a text drawn there.
QColor commonestColour(const QImage& picture, const QRect& area);

// Every entry below the folder, hidden ones too, as sorted relative paths.
QStringList entriesBelow(const QString& folder);

// Waits until the clock the start-up sweep compares with has passed the
// status change of the entry, as it has at any later start: file systems
// that stamp with a finer clock than that can stamp ahead of it.
bool waitUntilSweepablePast(const QString& path);

// Runs the writer in a forked child whose files may not grow past limit
// bytes: the kernel ends it with SIGXFSZ in the middle of its write, as a
// kill would. True when it ended that way.
bool killedAtFileSize(qint64 limit, const std::function<bool()>& writer);

// Writes bytes to a file, creating the folders.
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

} // namespace testsupport
