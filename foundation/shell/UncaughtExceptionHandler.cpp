/*
 * Writes a crash report while the process is dying and offers it to the user on a later run.
 * startSignalHandle prepares the device text, the folder descriptor and the spare stack, and only
 * then installs the handlers that use them. A fatal signal or std::terminate writes to a part
 * file, renames it when complete and lets the process end. Later, checkSavedReport takes the file
 * off the disk into g_savedReport, and showSavedReport passes that text on to an alert, so the two
 * must be called in this order.
 */
#include "foundation/shell/UncaughtExceptionHandler.h"

#include "appearance/DXAlertView.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/core/Bundle.h"
#include "platform/core/Device.h"
#include "platform/core/PlatformPaths.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <stdexcept>
#include <typeinfo>
#include <unistd.h>
#include <utility>

namespace {

// One list serves both installing and restoring, so a signal added here is covered by both.
constexpr int kSignals[] = {SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS, SIGPIPE};
constexpr int kMaxFrames = 128;
constexpr char kFileName[] = "crashReport.txt";
constexpr char kPartName[] = "crashReport.txt.part";
constexpr qint64 kMaxReportBytes = 1 << 20;

// Prepared at installation; the handlers only read them.
char g_deviceInfo[1024];
size_t g_deviceInfoLen = 0;
// Opened in advance so that a handler needs no path: openat and renameat work relative to it.
// While it is -1 no report is written.
int g_folderFd = -1;
// The first exchange to true wins the right to write; startSignalHandle sets it back.
std::atomic<bool> g_reporting{false};
std::terminate_handler g_previousTerminate = nullptr;
// A stack overflow leaves no stack for the handler: it runs on this one.
alignas(16) char g_altStack[64 * 1024];

UncaughtExceptionHandler* g_instance = nullptr;
QString g_savedReport;

// ---- async-signal-safe writing ----------------------------------------------

void writeAll(int fd, const char* s, size_t n)
{
    // write may take fewer bytes than asked, so the loop goes on with the rest. An interrupted
    // call is repeated; another error drops the remaining text, since a dying process has nobody
    // to tell.
    while (n > 0) {
        const ssize_t w = ::write(fd, s, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        s += w;
        n -= size_t(w);
    }
}

void writeText(int fd, const char* s)
{
    writeAll(fd, s, std::strlen(s));
}

void writeNumber(int fd, int value)
{
    char buf[16];
    size_t i = sizeof buf;
    // Negating as unsigned also works for the smallest int, whose positive value doesn't fit an
    // int. The digits are filled in from the end of the buffer, and the do loop makes 0 come out
    // as "0". Ten digits and a sign fit well within 16 bytes.
    unsigned u = value < 0 ? 0u - unsigned(value) : unsigned(value);
    do {
        buf[--i] = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (value < 0)
        buf[--i] = '-';
    writeAll(fd, buf + i, sizeof buf - i);
}

// The report is written under a second name and renamed when complete, so
// a fault while writing never leaves half a report for the next launch.
int openReport()
{
    if (g_folderFd < 0)
        return -1;
    // O_TRUNC drops what an interrupted run left in the part file; only the owner may read the new
    // one.
    return ::openat(g_folderFd, kPartName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

// The order counts: fsync puts the text on disk before the rename gives it the final name.
// Renaming first could leave a complete-looking name on an empty file after a power loss.
void finishReport(int fd)
{
    ::fsync(fd);
    ::close(fd);
    ::renameat(g_folderFd, kPartName, g_folderFd, kFileName);
}

void writeFrames(int fd)
{
    void* frames[kMaxFrames];
    // The symbols go straight to the descriptor; backtrace_symbols would allocate, which may
    // deadlock if the fault struck inside malloc.
    const int n = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, n, fd);
}

void restoreDefaultActions()
{
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int s : kSignals)
        ::sigaction(s, &sa, nullptr);
}

void onFatalSignal(int sig)
{
    // The defaults come back first, so a fault during the report ends the process and the raise at
    // the end does not re-enter this handler. The process thus dies of the signal it received.
    restoreDefaultActions();
    // One report per process; another thread that faults meanwhile waits
    // for the first to end the process.
    if (g_reporting.exchange(true)) {
        // pause returns after a handled signal, hence the loop.
        for (;;)
            ::pause();
    }
    const int fd = openReport();
    if (fd >= 0) {
        writeText(fd, "deviceinfos:\n");
        writeAll(fd, g_deviceInfo, g_deviceInfoLen);
        writeText(fd, "\nSignal ");
        writeNumber(fd, sig);
        writeText(fd, " was raised.\n");
        writeFrames(fd);
        writeText(fd, "\n");
        finishReport(fd);
    }
    ::raise(sig);
}

[[noreturn]] void onTerminate()
{
    // Needed for the abort at the end: with the default action back, its SIGABRT does not run
    // onFatalSignal and write over this report.
    restoreDefaultActions();
    std::set_terminate(g_previousTerminate ? g_previousTerminate : std::abort);
    if (!g_reporting.exchange(true)) {
        const int fd = openReport();
        if (fd >= 0) {
            const char* reason = "";
            const char* name = "std::terminate";
            char* demangled = nullptr;
            // Null when terminate was called without an exception, for example by destroying a
            // joinable std::thread; the name then stays "std::terminate" and the reason empty.
            const std::exception_ptr current = std::current_exception();
            if (current) {
                if (const std::type_info* type = abi::__cxa_current_exception_type()) {
                    int status = 0;
                    // Gives a malloc'ed text or null, in which case the raw name is used. For
                    // example, "St13runtime_error" becomes "std::runtime_error".
                    demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
                    name = demangled ? demangled : type->name();
                }
                // Throwing it again is the way to reach what(). The text stays valid after the
                // catch because current still holds the exception; a type not derived from
                // std::exception leaves the reason empty.
                try {
                    std::rethrow_exception(current);
                } catch (const std::exception& e) {
                    reason = e.what();
                } catch (...) {
                }
            }
            writeText(fd, "deviceinfos:\n");
            writeAll(fd, g_deviceInfo, g_deviceInfoLen);
            writeText(fd, "\n");
            writeText(fd, reason);
            writeText(fd, "\n");
            writeText(fd, name);
            // No user information on a C++ exception: the line stays empty.
            writeText(fd, "\n\n");
            writeFrames(fd);
            writeText(fd, "\n\n\n");
            finishReport(fd);
            std::free(demangled);
        }
    }
    std::abort();
}

QString reportText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

} // namespace

UncaughtExceptionHandler* UncaughtExceptionHandler::getUncaughtExceptionHandler()
{
    if (!g_instance)
        g_instance = new UncaughtExceptionHandler;
    return g_instance;
}

void UncaughtExceptionHandler::setDisMissedValueYes()
{
    if (g_instance)
        g_instance->setDismissed(true);
}

QStringList UncaughtExceptionHandler::backtrace()
{
    void* frames[kMaxFrames];
    const int n = ::backtrace(frames, kMaxFrames);
    QStringList out;
    // The array and its strings are one block, so a single free releases them all. On failure the
    // list stays empty.
    if (char** symbols = ::backtrace_symbols(frames, n)) {
        for (int i = 0; i < n; ++i)
            out << QString::fromLocal8Bit(symbols[i]);
        std::free(symbols);
    }
    return out;
}

void UncaughtExceptionHandler::startSignalHandle()
{
    const QByteArray info = deviceInfo().toUtf8();
    // Longer text is cut at 1024 bytes. The copy has no closing zero, so the handlers must go by
    // the stored length.
    g_deviceInfoLen = size_t(qMin<qsizetype>(info.size(), qsizetype(sizeof g_deviceInfo)));
    std::memcpy(g_deviceInfo, info.constData(), g_deviceInfoLen);

    const QString folder = platform::PlatformPaths::documents();
    QDir().mkpath(folder);
    // A repeated call would otherwise leak the earlier descriptor.
    if (g_folderFd >= 0)
        ::close(g_folderFd);
    g_folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    // The first backtrace loads the unwinder, which allocates: never in a handler.
    void* warm[4];
    ::backtrace(warm, 4);

    stack_t stack {};
    // The alternate stack belongs to the calling thread only; other threads run the handler on
    // their own stack.
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction sa {};
    sa.sa_handler = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    // The handler runs once: a second fault while it writes gets the default action.
    sa.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    for (int s : kSignals) {
        struct sigaction old {};
        ::sigaction(s, nullptr, &old);
        // A broken pipe the process chose to ignore is no crash.
        if (s == SIGPIPE && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(s, &sa, nullptr);
    }
    const std::terminate_handler previous = std::set_terminate(onTerminate);
    // On a second installation the previous handler is onTerminate itself; storing it would make
    // it its own successor and lose the real one.
    if (previous != onTerminate)
        g_previousTerminate = previous;
    g_reporting = false;
}

void UncaughtExceptionHandler::clearSignalHandle()
{
    restoreDefaultActions();
    // A terminate handler that someone else installed later is left in place.
    if (std::get_terminate() == onTerminate && g_previousTerminate)
        std::set_terminate(g_previousTerminate);
}

QString UncaughtExceptionHandler::crashFilePath()
{
    return platform::PlatformPaths::documents() + QLatin1Char('/') + QLatin1String(kFileName);
}

QString UncaughtExceptionHandler::checkSavedReport()
{
    // A part file still here means the writing was cut short, so it is thrown away; only the
    // renamed file counts as a report.
    QFile::remove(platform::PlatformPaths::documents() + QLatin1Char('/') + QLatin1String(kPartName));
    QFile file(crashFilePath());
    if (!file.exists())
        return {};
    QString report;
    if (file.open(QIODevice::ReadOnly))
        report = QString::fromUtf8(file.read(kMaxReportBytes));
    file.close();
    // Removed even if it couldn't be opened, so the same report is not offered at every launch.
    // Text beyond the first 1048576 bytes is lost with it.
    file.remove();
    g_savedReport = report.trimmed().isEmpty() ? QString() : report;
    return g_savedReport;
}

void UncaughtExceptionHandler::showSavedReport()
{
    if (g_savedReport.isEmpty())
        return;
    // Emptied before the alert is shown, so a second call finds nothing to show.
    const QString report = std::exchange(g_savedReport, QString());
    getUncaughtExceptionHandler()->handleTheReason(report);
}

QString UncaughtExceptionHandler::deviceInfo()
{
    QString name = platform::Bundle::infoValue(QStringLiteral("CFBundleDisplayName")).toString();
    if (name.isEmpty())
        name = platform::Bundle::infoValue(QStringLiteral("CFBundleName")).toString();
    const QString model = QStringLiteral("%1 %2").arg(platform::Device::isPad() ? QStringLiteral("pad") : QStringLiteral("phone"),
                                                      QSysInfo::currentCpuArchitecture());
    // The arguments go in with one call, so a "%1" inside the app name is not taken for a
    // placeholder.
    return QStringLiteral("App : %1 %2(%3)\nDevice : %4\nOS Version : %5 %6\n")
        .arg(name, platform::Bundle::shortVersion(), platform::Bundle::version(), model, QSysInfo::productType(),
             platform::Device::systemVersion());
}

QUrl UncaughtExceptionHandler::reportMailUrl(const QString& report)
{
    const QString address = platform::Bundle::infoValue(QStringLiteral("TarnvelSupportEmail")).toString();
    // Every reserved character is encoded: a report holding "&" or "#" stays
    // whole in the body.
    const QByteArray link = QByteArrayLiteral("mailto:") + QUrl::toPercentEncoding(address, "@")
        + QByteArrayLiteral("?subject=") + QUrl::toPercentEncoding(reportText("bugReport"))
        + QByteArrayLiteral("&body=") + QUrl::toPercentEncoding(reportText("reportThanks") + QStringLiteral("\n\n") + report);
    // The parts were encoded one by one, so "a&b" in a report becomes "a%26b" while the "?" and
    // "&" between the fields keep their meaning. The link must be parsed as already encoded, or
    // these escapes would be escaped again.
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

namespace {
// A real invalid write; the checked builds would stop it before it faults.
__attribute__((no_sanitize("undefined", "address"))) void writeThroughNull()
{
    // Both the pointer and its target are volatile, so the compiler can't assume the null value or
    // drop the write.
    volatile int* volatile target = nullptr;
    *target = 1;
}
} // namespace

void UncaughtExceptionHandler::crashForTesting(const QStringList& arguments)
{
    // contains compares whole arguments, so the "=exception" form does not match this first test.
    if (arguments.contains(QStringLiteral("--crash-for-testing"))) {
        QTimer::singleShot(0, [] { writeThroughNull(); });
    } else if (arguments.contains(QStringLiteral("--crash-for-testing=exception"))) {
        QTimer::singleShot(0, [] { throw std::runtime_error("crash for testing"); });
    }
}

void UncaughtExceptionHandler::handleTheReason(const QString& report)
{
    m_AllValue = report;
    m_Dismissed = false;
    auto* alert = new DXAlertView(reportText("bugReport"), reportText("sorryForBug"), reportText("quit"), reportText("report"));
    // All ways out of the alert mark the report as answered. Choosing the report button first
    // opens the mail link, from a copy of the text that outlives this call.
    alert->leftBlock = [] { setDisMissedValueYes(); };
    alert->dismissBlock = [] { setDisMissedValueYes(); };
    alert->rightBlock = [report] {
        CFunction::appOpenTheUrl(reportMailUrl(report));
        setDisMissedValueYes();
    };
    alert->show();
}
