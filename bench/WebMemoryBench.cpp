// Memory of the whole app with the browser tab holding five pages: the app's
// process and every process it started (the web engine's helpers), as
// resident size and as proportional size (shared pages counted once).
#include "bench/BenchSupport.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/shell/CMainController.h"
#include "app/TarnvelAppDelegate.h"
#include "platform/core/PlatformPaths.h"
#include "readers/screens/CWebBrowserView.h"
#include "readers/screens/CWebTab.h"
#include "readers/screens/CWebViewController.h"
#include "readers/screens/IMTWebView.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <unistd.h>

namespace {

using benchsupport::waitFor;

// One snapshot summed over several processes. The zero defaults matter because treeMemory adds to
// the fields process by process.
struct TreeMemory {
    double rssMiB = 0;
    double pssMiB = 0;
    int processes = 0;
};

// Returns the number after "name:" at the start of a line, or 0 when there is no such line. The
// search includes the newline before the name, so callers put one in front of the text to let its
// first line match too. With "\nPss: 1234 kB" the match is at 0, the skip is 0 + 3 + 2 = 5
// characters, and the first word left is 1234. The colon keeps "Pss" from matching a longer name
// such as "Pss_Anon".
qint64 fieldKb(const QByteArray& text, const QByteArray& name)
{
    const qsizetype at = text.indexOf('\n' + name + ':');
    if (at < 0)
        return 0;
    return text.mid(at + name.size() + 2).trimmed().split(' ').value(0).toLongLong();
}

// This process and all its descendants.
TreeMemory treeMemory()
{
    QHash<int, int> parent;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        // A process may end between the listing and this open; it is then left out.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        // The command name stands in parentheses and may itself hold spaces or parentheses, so the
        // split starts after the last one. From "42 (a b) S 7 ..." that leaves "S 7 ...", where
        // item 1 is the parent's id, 7.
        const QList<QByteArray> rest = s.mid(s.lastIndexOf(')') + 2).split(' ');
        parent.insert(pid, rest.value(1).toInt());
    }
    const int self = int(::getpid());
    TreeMemory m;
    for (auto it = parent.cbegin(); it != parent.cend(); ++it) {
        int p = it.key();
        // Climbs from parent to parent until it meets this process or runs out. A parent missing
        // from the map gives 0, which ends the climb, so a process whose chain is broken is not
        // counted. This process matches at once and is counted itself.
        while (p > 1 && p != self)
            p = parent.value(p, 0);
        if (p != self)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(it.key()));
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(it.key()));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        // The kernel gives these values in kB, hence the division by 1024.
        m.rssMiB += fieldKb('\n' + status.readAll(), "VmRSS") / 1024.0;
        // When the rollup can't be read, the process still adds to the resident size and the
        // count, so the PSS sum is then too low.
        if (rollup.open(QIODevice::ReadOnly))
            m.pssMiB += fieldKb('\n' + rollup.readAll(), "Pss") / 1024.0;
        ++m.processes;
    }
    return m;
}

// A page of some weight: styled text, a table and a script that builds part
// of the document.
QByteArray benchPage(int n)
{
    QByteArray body;
    for (int i = 0; i < 400; ++i)
        body += "<p class='t'>Paragraph " + QByteArray::number(i) + " of page " + QByteArray::number(n)
                + ": the quick brown fox jumps over the lazy dog.</p>";
    body += "<table>";
    for (int r = 0; r < 200; ++r)
        body += "<tr><td>" + QByteArray::number(r) + "</td><td>cell</td><td>cell</td></tr>";
    body += "</table><div id='made'></div><script>var d = document.getElementById('made');"
            "for (var i = 0; i < 2000; ++i) { var e = document.createElement('span'); e.textContent = i + ' ';"
            " d.appendChild(e); }</script>";
    return "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Page " + QByteArray::number(n)
           + "</title><style>.t{font:14px serif;color:#333} td{border:1px solid #ccc}</style></head><body>" + body
           + "</body></html>";
}

// True once there are exactly this many tabs and each has an address and is no longer loading. The
// address check keeps a new tab that has not begun to load from passing as finished.
bool settled(CWebBrowserView* browser, int tabs)
{
    if (browser->tabs().size() != tabs)
        return false;
    for (CWebTab* t : browser->tabs())
        if (t->isLoading() || t->webView()->url().isEmpty())
            return false;
    return true;
}

} // namespace

// Exits with 0 only when the worst five-tab round is under the budget; a failed step and a round
// over the budget both give 1.
int main(int argc, char** argv)
{
    // Qt reads this attribute when the application object is made, so it has to be set before
    // that.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Chromium, on which the web engine is built, refuses to start as root with its sandbox on.
    // The variable must be set before the engine starts.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    const benchsupport::PadScreens screens;
    QStringList pages;
    for (int i = 0; i < 5; ++i) {
        const QString path = platform::PlatformPaths::documents() + QStringLiteral("/bench-page-%1.html").arg(i);
        QDir().mkpath(platform::PlatformPaths::documents());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(benchPage(i)) < 0)
            return 1;
        pages << path;
    }
    // No page of the internet: the start page is the first local page.
    CWebBrowserView::setStartAddressForTesting(pages.first());

    // Taken before the app launches, so that its own work does not count as load already on the
    // machine.
    const QByteArray loadAtStart = benchsupport::loadAverage();
    TarnvelAppDelegate delegate;
    delegate.didFinishLaunching({});
    const bool up = waitFor([] {
        CMainController* main = CControllerManager::getMainController();
        return main && main->isOnScreen();
    }, 30000);
    if (!up) {
        std::printf("the app did not come up\n");
        return 1;
    }
    benchsupport::settle(3000);
    // The baseline for the difference and ratio at the end; it has to be taken before the browser
    // tab is chosen.
    const TreeMemory resting = treeMemory();

    // The browser tab is made when it is first chosen, as a user does.
    CMainController* main = CControllerManager::getMainController();
    if (platform::ViewController* tab = main->screenForTabName(QStringLiteral("web")))
        main->setSelectedViewController(tab);
    // The result of the wait is not needed, since the pointer is fetched and checked right after.
    waitFor([] { return CControllerManager::getWebViewController() != nullptr; }, 60000);
    CWebViewController* web = CControllerManager::getWebViewController();
    if (!web) {
        std::printf("no browser tab\n");
        return 1;
    }
    web->view();
    CWebBrowserView* browser = web->browser();
    if (!waitFor([&] { return settled(browser, 1); }, 60000)) {
        std::printf("the start page did not load\n");
        return 1;
    }
    benchsupport::settle(3000);
    // Five rounds: four more tabs opened over the first, measured, closed again.
    constexpr int kRounds = 5;
    // Entries with the same index come from the same round; the round-by-round line relies on
    // that.
    std::vector<TreeMemory> ones, fives;
    for (int round = 0; round < kRounds; ++round) {
        // From the second round on, this also shows what stays behind after four tabs were closed.
        ones.push_back(treeMemory());
        // Starts at 1 because page 0 is already open as the start page; four more make the five
        // that settled waits for.
        for (int i = 1; i < 5; ++i)
            browser->addTabWithAddress(QUrl::fromLocalFile(pages.at(i)).toString());
        if (!waitFor([&] { return settled(browser, 5); }, 60000)) {
            std::printf("the five pages did not load\n");
            return 1;
        }
        benchsupport::settle(3000);
        fives.push_back(treeMemory());
        // Closing from the end keeps the first tab for the next round. The loop ends only because
        // closeTab shortens the list.
        while (browser->tabs().size() > 1)
            browser->closeTab(browser->tabs().last());
        benchsupport::settle(3000);
    }
    // Picks a whole snapshot by resident size, so the PSS and process count shown come from that
    // same round and are not medians of their own. Resident sizes 500, 520, 510, 560, 530 sort to
    // 500, 510, 520, 530, 560: index 5 / 2 = 2 gives 520, the last gives 560. The list must not be
    // empty.
    const auto pick = [](const std::vector<TreeMemory>& v, bool worst) {
        std::vector<TreeMemory> sorted = v;
        std::sort(sorted.begin(), sorted.end(), [](const TreeMemory& a, const TreeMemory& b) { return a.rssMiB < b.rssMiB; });
        return worst ? sorted.back() : sorted[sorted.size() / 2];
    };
    const TreeMemory oneTab = pick(ones, false);
    const TreeMemory oneTabWorst = pick(ones, true);
    const TreeMemory five = pick(fives, false);
    const TreeMemory fiveWorst = pick(fives, true);

    std::printf("Web browser memory benchmark (load average %s at the start, %s at the end; %d rounds of four tabs "
                "opened over the first, then closed; median and worst by resident size)\n\n",
                loadAtStart.constData(), benchsupport::loadAverage().constData(), kRounds);
    std::printf("The whole app (pad, offscreen): its process and every process it started\n");
    std::printf("  %-34s %9s %9s %6s\n", "", "resident", "PSS", "procs");
    const auto row = [](const char* what, const TreeMemory& m) {
        std::printf("  %-34s %7.1f MiB %7.1f MiB %4d\n", what, m.rssMiB, m.pssMiB, m.processes);
    };
    row("app at rest, before the browser", resting);
    row("browser tab, one page (median)", oneTab);
    row("browser tab, one page (worst)", oneTabWorst);
    row("browser, five tabs (median)", five);
    row("browser, five tabs (worst)", fiveWorst);
    std::printf("\n  round by round, resident MiB (one tab / five tabs):");
    for (size_t i = 0; i < ones.size(); ++i)
        std::printf(" %.0f/%.0f", ones[i].rssMiB, fives[i].rssMiB);
    std::printf("\n");
    // Compares the median round with the baseline: 200 MiB at rest and 500 with five tabs print
    // +300.0 and 2.50.
    std::printf("\n  five tabs over the app at rest      %+7.1f MiB resident, ratio %.2f\n",
                five.rssMiB - resting.rssMiB, five.rssMiB / resting.rssMiB);
    // 600,000,000 bytes / 1,048,576 = 572.2 MiB. The worst round decides, not the median. The
    // percentage is rounded: 570 MiB is 99.6%, printed as 100% and still "within".
    std::printf("  budget 600 MB resident (572.2 MiB)  worst round used %.0f%%: %s\n", 100 * fiveWorst.rssMiB / 572.2,
                fiveWorst.rssMiB < 572.2 ? "within" : "OVER");
    std::printf("  (pages: 400 paragraphs, a 200-row table and 2000 script-made elements each)\n");
    delegate.willTerminate();
    // Must use the same limit and comparison as the printed verdict, or the exit code and the text
    // would disagree.
    return fiveWorst.rssMiB < 572.2 ? 0 : 1;
}
