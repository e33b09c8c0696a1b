/*
 * Searches a folder tree for names containing a text, off the main thread, and hands the hits over
 * in batches. start() launches a job whose worker walks the tree, sends partial reports at
 * intervals, sorts if an order was given and ends with a final report. On the receiving side
 * threadInDoFlushTheData drops reports of other searches, collects the batches and passes them to
 * the callback. The sorted order is a list of indexes over the hits of all batches in the order
 * they were reported, so both sides must keep that order.
 */
#include "files/screens/CFileSearch.h"

#include "files/engine/CFileFunc.h"
#include "files/screens/GITreeNodeBase.h"
#include "foundation/ui/CThreadForDoThings.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
#include "platform/core/MainThread.h"
#include "platform/core/MemoryPages.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// A steady clock does not jump when the system time is set, so the intervals between reports stay
// right.
qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

bool isAscii(const char* s, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
    return true;
}

// needle is lower-case ASCII.
bool asciiContainsFolded(const char* hay, size_t n, const QByteArray& needle)
{
    const size_t m = size_t(needle.size());
    if (m == 0)
        return true;
    // Without this check no harm would come to the loop, whose bound is i + m <= n, but it saves
    // entering it. For "Main.PY" and "py" the last start tried is 7 - 2 = 5, which is the match.
    if (m > n)
        return false;
    const char* p = needle.constData();
    for (size_t i = 0; i + m <= n; ++i) {
        size_t k = 0;
        while (k < m && asciiLower(hay[i + k]) == p[k])
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

QByteArray childPath(const QByteArray& folder, const char* name)
{
    QByteArray path;
    path.reserve(folder.size() + qsizetype(std::strlen(name)) + 1);
    path.append(folder);
    // The root folder already ends in a slash, so its children become "/etc" and not "//etc".
    if (!folder.endsWith('/'))
        path.append('/');
    path.append(name);
    return path;
}

// Whether the entry exists and what it is, following a link only when asked.
enum class Kind { Missing, Folder, Other };

Kind kindOf(const QByteArray& folder, const char* name, unsigned char type, bool followLink)
{
    // The type from the directory listing answers most questions without a system call. stat or
    // lstat is needed when the file system left the type unknown, or for a link that is to be
    // followed.
    if (type == DT_DIR)
        return Kind::Folder;
    if (type != DT_UNKNOWN && (type != DT_LNK || !followLink))
        return Kind::Other;
    struct stat st {};
    const QByteArray path = childPath(folder, name);
    const int rc = followLink ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st);
    if (rc != 0)
        return Kind::Missing;
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
}

// One walk: the match text in both forms and the thinning of partial reports.
class Walk {
public:
    // kept, when given, gets each batch as it is reported (a copy shares
    // the names): what the sort reads at the end.
    Walk(CThreadForDoThings& job, const QString& lowerText, int nodeType, std::vector<CFileSearchHits>* kept = nullptr)
        : m_Job(job), m_LowerText(lowerText), m_NodeType(nodeType), m_Kept(kept)
    {
        const QByteArray utf8 = lowerText.toUtf8();
        // A name of plain ASCII cannot contain a text that is not, so matches() can refuse it
        // without decoding. Only an ASCII text gets the byte form used for the quick comparison.
        m_AsciiText = isAscii(utf8.constData(), size_t(utf8.size()));
        if (m_AsciiText)
            m_AsciiLowerText = utf8;
    }

    // Goes through the listing twice: first for this folder's matches, then down into its
    // subfolders. addEncodedName files a name under the folder started last, so descending in the
    // first loop would put the remaining names under the wrong folder. An unreadable folder is
    // skipped and the walk goes on.
    void folder(const QByteArray& path)
    {
        if (!m_Job.checkFunc())
            return;
        CFolderEntries listing;
        if (!CFileFunc::listFolderEntries(path, listing))
            return;
        bool started = false; // the folder's name decoded on the first match only
        for (const CFolderEntries::Entry& e : listing.entries) {
            if (!m_Job.checkFunc())
                return;
            const char* name = listing.name(e);
            // Links are followed for this test, so a link to a folder is listed as a folder
            // although the walk does not enter it.
            if (m_NodeType == CFileSearch::kFoldersOnly && kindOf(path, name, e.type, true) == Kind::Other)
                continue;
            const size_t n = std::strlen(name);
            const bool ascii = isAscii(name, n);
            if (!matches(name, n, ascii))
                continue;
            if (!started) {
                m_Batch.startFolder(QFile::decodeName(path));
                started = true;
            }
            m_Batch.addEncodedName(name, n, ascii);
        }
        report();
        for (const CFolderEntries::Entry& e : listing.entries) {
            if (!m_Job.checkFunc())
                return;
            const char* name = listing.name(e);
            // A link is never followed: it could lead out of the folder or loop.
            if (kindOf(path, name, e.type, false) == Kind::Folder)
                folder(childPath(path, name));
        }
    }

private:
    bool matches(const char* name, size_t n, bool ascii) const
    {
        if (ascii)
            return m_AsciiText && asciiContainsFolded(name, n, m_AsciiLowerText);
        // Other names need full Unicode lower-casing, so they are decoded first.
        return CFileSearch::nameMatches(QFile::decodeName(name), m_LowerText);
    }

    void report()
    {
        if (!m_Job.checkFunc() || m_Batch.empty())
            return;
        const qint64 now = steadyMs();
        // Too soon after the last report the hits just stay in m_Batch and go out with a later
        // one. The first batch is sent without waiting. What is left when the walk ends must be
        // fetched with unreported().
        if (m_ReportedAt > 0 && now - m_ReportedAt < CFileSearch::kWorkerReportMs)
            return;
        m_ReportedAt = now;
        CFileSearchHits fresh = unreported();
        // The next batch is about as large: its room taken at once.
        m_Batch.reserve(std::max<size_t>(fresh.size(), 1024), std::max<size_t>(fresh.textUnits(), 16384));
        m_Job.threadInDoFlushTheDataCall(reportOf(std::move(fresh), false, {}));
    }

public:
    // The hits added since the last report; they count as reported.
    CFileSearchHits unreported()
    {
        CFileSearchHits fresh = std::move(m_Batch);
        // A moved-from object has no promised content; clearing makes the batch empty for the next
        // names.
        m_Batch.clear();
        if (m_Kept && !fresh.empty())
            m_Kept->push_back(fresh);
        return fresh;
    }

    // The report as the job hands it over, its hits moved in, not copied.
    static QVariant reportOf(CFileSearchHits hits, bool final, std::vector<quint32> sortedOrder, bool walked = false)
    {
        QVariant v = QVariant::fromValue(CFileSearchReport{});
        // data() gives write access to the report inside the variant, which is filled in place;
        // wrapping a finished report would copy it.
        auto* report = static_cast<CFileSearchReport*>(v.data());
        report->hits = std::move(hits);
        report->final = final;
        report->walked = walked;
        report->sortedOrder = std::move(sortedOrder);
        return v;
    }

private:
    CThreadForDoThings& m_Job;
    QString m_LowerText;
    bool m_AsciiText = false;
    QByteArray m_AsciiLowerText;
    int m_NodeType;
    CFileSearchHits m_Batch;
    std::vector<CFileSearchHits>* m_Kept;
    // 0 means that nothing has been reported yet.
    qint64 m_ReportedAt = 0;
};

QByteArray rootPath(const QString& folder)
{
    QByteArray path = QFile::encodeName(folder);
    // Stops at one character so that "/" survives: "/a/b//" becomes "/a/b".
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

} // namespace

CFileSearchHits::CFileSearchHits(std::initializer_list<CFileSearchHit> hits)
{
    for (const CFileSearchHit& h : hits)
        push_back(h);
}

void CFileSearchHits::push_back(const CFileSearchHit& hit)
{
    // Hits in a row from the same folder share one folder entry. Just the last one is compared, so
    // parents A, A, B, A give the folder indexes 0, 0, 1, 2.
    if (m_Folders.isEmpty() || m_Folders.constLast() != hit.parentPath)
        startFolder(hit.parentPath);
    // The start is the text's size before the name is appended, so this line must come first.
    m_Hits.push_back({quint32(m_Text.size()), quint32(hit.name.size()), quint32(m_Folders.size() - 1)});
    m_Text.append(hit.name);
}

void CFileSearchHits::startFolder(const QString& folder)
{
    m_Folders.append(folder);
}

// startFolder must have been called before, since the hit takes the index of the last folder.
// ASCII bytes are widened directly, which skips the decoder.
void CFileSearchHits::addEncodedName(const char* name, size_t length, bool ascii)
{
    const qsizetype at = m_Text.size();
    if (ascii)
        m_Text.append(QLatin1StringView(name, qsizetype(length)));
    else
        m_Text.append(QFile::decodeName(QByteArray::fromRawData(name, qsizetype(length))));
    // Grows by doubling from a floor of 1024: 1024, 2048, 4096.
    if (m_Hits.size() == m_Hits.capacity())
        platform::MemoryPages::reserve(m_Hits, std::max<size_t>(1024, 2 * m_Hits.size()));
    // The length is measured from the text's growth because bytes and UTF-16 units differ: an "é"
    // of two UTF-8 bytes adds one unit.
    m_Hits.push_back({quint32(at), quint32(m_Text.size() - at), quint32(m_Folders.size() - 1)});
}

void CFileSearchHits::reserve(size_t hits, size_t units)
{
    platform::MemoryPages::reserve(m_Hits, hits);
    m_Text.reserve(qsizetype(units));
    // Touches only the spare room behind the existing text; the factor 2 turns UTF-16 units into
    // bytes.
    platform::MemoryPages::populate(m_Text.data() + m_Text.size(), size_t(m_Text.capacity() - m_Text.size()) * 2);
}

// The other hits' offsets and folder indexes are shifted past what is here already. With 10 units
// of text and 2 folders present, a hit at 3 in folder 0 becomes one at 13 in folder 2. Both sizes
// must be read before anything is appended.
void CFileSearchHits::append(const CFileSearchHits& other)
{
    const quint32 at = quint32(m_Text.size());
    const quint32 folders = quint32(m_Folders.size());
    m_Text.append(other.m_Text);
    m_Folders.append(other.m_Folders);
    m_Hits.reserve(m_Hits.size() + other.m_Hits.size());
    for (const Hit& h : other.m_Hits)
        m_Hits.push_back({h.at + at, h.length, h.folder + folders});
}

CFileSearch::CFileSearch(ResultsCallback onResults, Clock clock)
    : m_OnResults(std::move(onResults)), m_Clock(clock ? std::move(clock) : Clock(steadyMs))
{
}

CFileSearch::~CFileSearch()
{
    if (m_Active)
        stopMyJob();
}

QVariantList CFileSearch::parameters(const QString& text, const QString& folder, int nodeType,
                                     const QList<CFileSort::Descriptor>& order)
{
    QVariantList keys;
    // Packs key and direction into one number: key 1 ascending is 3, descending 2. The worker
    // undoes this with v / 2 and v % 2.
    for (const CFileSort::Descriptor& d : order)
        keys.append(int(d.key) * 2 + (d.ascending ? 1 : 0));
    return {text, folder, nodeType, keys};
}

// Returns indexes into hits in sorted order, or an empty list when no order is asked for. The hits
// themselves are not moved.
std::vector<quint32> CFileSearch::sortHits(const CFileSearchHits& hits, const QList<CFileSort::Descriptor>& order)
{
    if (order.isEmpty())
        return {};
    if (!CFileSort::needsAttributes(order)) {
        std::vector<QStringView> names;
        platform::MemoryPages::reserve(names, hits.size());
        for (size_t i = 0; i < hits.size(); ++i)
            names.push_back(hits.nameAt(i));
        return CFileSort::sortedOrderOfNames(names, order);
    }
    // The same nodes as the rows sort by, reading their attributes here off the main thread.
    std::vector<std::unique_ptr<GITreeNodeBase>> nodes;
    // nodes owns the objects and raw lends them to the sort, so nodes must outlive it.
    std::vector<GITreeNodeBase*> raw;
    nodes.reserve(hits.size());
    raw.reserve(hits.size());
    for (size_t i = 0; i < hits.size(); ++i) {
        nodes.push_back(std::make_unique<GITreeNodeBase>(hits.nameAt(i).toString(), hits.folderAt(i)));
        raw.push_back(nodes.back().get());
    }
    const std::vector<size_t> sorted = CFileSort::sortedOrder(raw, order);
    return {sorted.begin(), sorted.end()};
}

void CFileSearch::start(const QString& folder, const QString& text, int nodeType, Worker worker,
                        const QList<CFileSort::Descriptor>& order)
{
    // The parameters double as the search's identity: isMine compares a job's parameters with
    // them, so reports for an earlier text or folder are dropped.
    m_Wanted = parameters(text, folder, nodeType, order);
    m_SortedBy = order;
    m_Active = true;
    m_Waiting.clear();
    CThreadForDoThingsManager::createNewThreadForDoThings(m_Wanted, CThreadForDoThingsManager::kSearchFiles, this,
                                                          worker ? std::move(worker) : Worker(searchFilesWorker));
}

void CFileSearch::cancel()
{
    if (!m_Active)
        return;
    // Cleared before the job is stopped, so a report still on its way is refused by isMine and the
    // callback is not called for it.
    m_Active = false;
    m_Waiting.clear();
    stopMyJob();
}

void CFileSearch::stopMyJob()
{
    // Queued behind the start, so a job not yet made is stopped too; only
    // this search's job is touched (the address is compared, never used).
    const void* me = static_cast<CThreadForDoThingsDelegate*>(this);
    platform::MainThread::post([me] {
        const QString key = CThreadForDoThingsManager::kSearchFiles;
        auto* manager = CThreadForDoThingsManager::getThreadForDoThingsManager();
        if (auto job = manager->jobForKey(key); job && job->m_Delegate() == me)
            manager->removeThreadByKey(key);
    });
}

// Walks, then sorts, then sends the final report. A job stopped during the walk returns without
// one. The answer is empty, as the results travel in the reports.
QVariant CFileSearch::searchFilesWorker(CThreadForDoThings& job, const QVariant& params, const QString& key)
{
    if (!job.checkFunc())
        return {};
    const QVariantList p = params.toList();
    const QString text = p.value(0).toString();
    const QString folder = p.value(1).toString();
    const int nodeType = p.size() > 2 ? p.at(2).toInt() : kAllEntries;
    QList<CFileSort::Descriptor> order;
    for (const QVariant& k : p.value(3).toList())
        if (const int v = k.toInt(); v >= 0 && v < 8)
            order.append({CFileSort::Key(v / 2), v % 2 == 1});
    // The batches stay here (sharing their names with the main thread's
    // copies) when the end of the walk sorts them.
    std::vector<CFileSearchHits> kept;
    Walk walk(job, text.toLower(), nodeType, order.isEmpty() ? nullptr : &kept);
    walk.folder(rootPath(folder));
    if (!job.checkFunc())
        return {};
    // The hits held back (kept for the sort too) show while a long sort
    // runs; after a short one they come with the order: a list of them
    // unsorted first would only cost the main thread a reload and a paint
    // meanwhile.
    CFileSearchHits held = walk.unreported();
    // Counts after unreported(), which has put the held hits into kept as well, so n covers the
    // whole walk.
    size_t n = 0;
    for (const CFileSearchHits& hits : kept)
        n += hits.size();
    if (!order.isEmpty() && n >= kShowBeforeSortFrom)
        job.threadInDoFlushTheDataCall(Walk::reportOf(std::exchange(held, {}), false, {}, true));
    std::vector<quint32> sorted;
    if (!order.isEmpty() && !CFileSort::needsAttributes(order)) {
        // An order by name and type reads the names where they are.
        std::vector<QStringView> views;
        platform::MemoryPages::reserve(views, n);
        // Batch order makes the indexes fit the receiver's batches: after batches of 4 and 3 hits,
        // index 5 is the second hit of the second batch.
        for (const CFileSearchHits& hits : kept)
            for (size_t i = 0; i < hits.size(); ++i)
                views.push_back(hits.nameAt(i));
        sorted = CFileSort::sortedOrderOfNames(views, order, true);
    } else if (!order.isEmpty()) {
        // One by date or size reads them all again.
        CFileSearchHits all;
        for (const CFileSearchHits& hits : kept)
            all.append(hits);
        sorted = sortHits(all, order);
    }
    // Sent even without hits, since this report is what ends the search on the receiving side.
    job.threadInDoFlushTheDataCall(Walk::reportOf(std::move(held), true, std::move(sorted)));
    return {};
}

// Runs the walk in the calling job and appends the hits to result, unsorted. lowerText must
// already be in lower case. Partial reports go out through the job during the walk too.
void CFileSearch::searFile(const QString& folder, const QString& lowerText, const QString&,
                           CThreadForDoThings& thread, CFileSearchHits& result, int nodeType)
{
    std::vector<CFileSearchHits> kept;
    Walk walk(thread, lowerText, nodeType, &kept);
    walk.folder(rootPath(folder));
    // Called for its side effect: it moves the last unreported hits into kept.
    walk.unreported();
    for (const CFileSearchHits& hits : kept)
        result.append(hits);
}

bool CFileSearch::nameMatches(const QString& name, const QString& lowerText)
{
    // Only the name is folded here, so a text with capitals would not match.
    return name.toLower().contains(lowerText, Qt::CaseSensitive);
}

bool CFileSearch::isMine(const DoThingsResult& result) const
{
    return m_Active && result.obj && result.obj->checkFunc() && result.obj->m_Parameters().toList() == m_Wanted;
}

void CFileSearch::threadInDoFlushTheData(const DoThingsResult& result)
{
    if (!isMine(result))
        return;
    // The static_cast below is valid only for exactly this type.
    if (result.data.metaType() != QMetaType::fromType<CFileSearchReport>())
        return;
    const auto* report = static_cast<const CFileSearchReport*>(result.data.constData());
    if (!report->hits.empty())
        m_Waiting.push_back(std::move(report->hits));
    const qint64 now = m_Clock();
    // A report too close to the last refresh just adds its hits to m_Waiting. The final report and
    // the one at the end of the walk go through regardless, so no hits are left behind.
    if (!report->final && !report->walked && m_RefreshTime && now - *m_RefreshTime <= kRefreshMs)
        return;
    m_RefreshTime = now;
    // Done before the callback, so a new search started from inside it stays active.
    if (report->final)
        m_Active = false;
    // Taken into a local because start() and cancel() clear m_Waiting, and the callback may call
    // them.
    CFileSearchBatches shown = std::move(m_Waiting);
    m_Waiting.clear();
    if (report->final)
        m_SortedOrder = std::move(report->sortedOrder);
    if (m_OnResults)
        m_OnResults(shown, report->final);
    // The order is available only during the callback of the final report; a receiver that needs
    // it later must copy it.
    m_SortedOrder.clear();
}

// Nothing is left to do, as the final report has already ended the search.
void CFileSearch::finishDoThings(const DoThingsResult&) {}
