#pragma once
#include "files/screens/CFileSort.h"
#include "foundation/ui/DoThingsResult.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

class CThreadForDoThings;

// One entry a search found: its name and the folder holding it.
struct CFileSearchHit {
    QString name;
    QString parentPath;

    QString path() const
    {
        return parentPath.endsWith(QLatin1Char('/')) ? parentPath + name : parentPath + QLatin1Char('/') + name;
    }
    bool operator==(const CFileSearchHit&) const = default;
};

// Hits in one block: the names end to end in one text, each hit its span of
// the text and the index of its folder, so that a million hits take no
// allocation each. A copy shares the text.
class CFileSearchHits {
public:
    CFileSearchHits() = default;
    CFileSearchHits(std::initializer_list<CFileSearchHit> hits);

    size_t size() const { return m_Hits.size(); }
    bool empty() const { return m_Hits.empty(); }
    QStringView nameAt(size_t i) const { return QStringView(m_Text).mid(m_Hits[i].at, m_Hits[i].length); }
    const QString& folderAt(size_t i) const { return m_Folders[m_Hits[i].folder]; }
    CFileSearchHit operator[](size_t i) const { return {nameAt(i).toString(), folderAt(i)}; }

    void push_back(const CFileSearchHit& hit);
    // The hits added next are in this folder.
    void startFolder(const QString& folder);
    // A hit of the folder last started, its name as the file system gives it.
    void addEncodedName(const char* name, size_t length, bool ascii);
    // Room for about this many hits with names of this many code units.
    void reserve(size_t hits, size_t units);
    // Appends the hits of another block.
    void append(const CFileSearchHits& other);
    void clear() { *this = CFileSearchHits(); }
    size_t textUnits() const { return size_t(m_Text.size()); }

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = CFileSearchHit;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = CFileSearchHit;
        const_iterator(const CFileSearchHits* hits, size_t i) : m_Of(hits), m_I(i) {}
        CFileSearchHit operator*() const { return (*m_Of)[m_I]; }
        const_iterator& operator++()
        {
            ++m_I;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_I == o.m_I && m_Of == o.m_Of; }

    private:
        const CFileSearchHits* m_Of;
        size_t m_I;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    // Appends [first, last) (only at the end).
    template <class It>
    void insert(const_iterator, It first, It last)
    {
        for (; first != last; ++first)
            push_back(*first);
    }

private:
    struct Hit {
        quint32 at;
        quint32 length;
        quint32 folder;
    };
    QString m_Text;
    std::vector<Hit> m_Hits;
    QStringList m_Folders;
};
// Hits in the batches the walk reported them in (never joined: a million
// hits are not moved again on the main thread).
using CFileSearchBatches = std::vector<CFileSearchHits>;

// What the walk hands to the main thread: the results found since its last
// report, and whether the walk has ended. The last report also holds the
// order of every hit of the walk, when one was asked for: the positions of
// the hits, in the order they were found, taken in sorted order.
struct CFileSearchReport {
    // Moved out by the report's one receiver (the walk keeps no reference to
    // a report it has handed over): half a million hits are not copied.
    mutable CFileSearchHits hits;
    bool final = false;
    // Moved out as the hits are (four bytes a hit).
    mutable std::vector<quint32> sortedOrder;
    // The walk has ended and only the order is to come: the hits held back
    // show now, while the walk's thread sorts.
    bool walked = false;
};
Q_DECLARE_METATYPE(CFileSearchReport)

// Search as you type below one folder: every entry whose name contains the
// text, ignoring case, found by the worker job "searchFiles". A folder's own
// matches come before those of its sub-folders. Results reach the callback
// as they come, each hit once: partial batches at most every kRefreshMs (a
// batch held back joins the next one, and shows when the walk ends, before
// its sort, where there are kShowBeforeSortFrom hits or more), the last
// batch always, with the
// sorted order of them all when the start named one (sorting is the walk's
// work, not the main thread's); each start abandons the previous walk. Symbolic links are listed but never followed.
class CFileSearch : public QObject, public CThreadForDoThingsDelegate {
public:
    enum NodeType { kAllEntries = 1, kFoldersOnly = 2 };
    static constexpr qint64 kRefreshMs = 400;
    // How often the walk hands partial results over; the callback side thins
    // them to kRefreshMs.
    static constexpr qint64 kWorkerReportMs = 100;
    // From how many hits the walk shows the hits it held back before it
    // sorts them all (a sort of fewer takes a few ms).
    static constexpr size_t kShowBeforeSortFrom = 200000;

    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;
    // On the main thread, with the hits not shown before, in the batches the
    // walk reported (none is empty); `final` is set once per walk, on its
    // last call. The callback may take (move from) the batches.
    using ResultsCallback = std::function<void(CFileSearchBatches& batches, bool final)>;

    explicit CFileSearch(ResultsCallback onResults, Clock clock = {});
    ~CFileSearch() override;

    using Worker = std::function<QVariant(CThreadForDoThings& job, const QVariant& params, const QString& key)>;

    // Starts a walk below folder (the previous one is stopped). An empty text
    // matches every name. worker: the job function, searchFilesWorker unless
    // a caller needs its reports scripted. order: how the hits are sorted
    // when the walk ends (none: no order is given).
    void start(const QString& folder, const QString& text, int nodeType = kAllEntries, Worker worker = {},
               const QList<CFileSort::Descriptor>& order = {});
    // During the callback of the last batch: the positions of every hit of
    // the walk, in the order they reached the callback, taken in sorted order
    // (empty when no order was asked for).
    const std::vector<quint32>& sortedOrder() const { return m_SortedOrder; }
    std::vector<quint32> takeSortedOrder() { return std::exchange(m_SortedOrder, {}); }
    // The order the last start asked for.
    const QList<CFileSort::Descriptor>& sortedBy() const { return m_SortedBy; }
    // Stops the walk; nothing more reaches the callback.
    void cancel();
    // The next partial result shows at once (the search field began editing).
    void resetRefreshTime() { m_RefreshTime.reset(); }
    // A walk was started and has not ended or been cancelled.
    bool isRunning() const { return m_Active; }

    // The job's parameters: [text, folder, node type, order].
    static QVariantList parameters(const QString& text, const QString& folder, int nodeType = kAllEntries,
                                   const QList<CFileSort::Descriptor>& order = {});
    // The sorted order of hits (positions, see sortedOrder()).
    static std::vector<quint32> sortHits(const CFileSearchHits& hits, const QList<CFileSort::Descriptor>& order);
    // The job function of "searchFiles": walks, then reports the final list.
    static QVariant searchFilesWorker(CThreadForDoThings& job, const QVariant& params, const QString& key);
    // Walks folder and its sub-folders on the job's thread, appending to
    // result and reporting what it adds; lowerText is already lower-cased.
    static void searFile(const QString& folder, const QString& lowerText, const QString& key,
                         CThreadForDoThings& thread, CFileSearchHits& result, int nodeType);
    // The name, lower-cased, contains lowerText literally.
    static bool nameMatches(const QString& name, const QString& lowerText);

    void finishDoThings(const DoThingsResult& result) override;
    void threadInDoFlushTheData(const DoThingsResult& result) override;

private:
    bool isMine(const DoThingsResult& result) const;
    void stopMyJob();

    ResultsCallback m_OnResults;
    Clock m_Clock;
    QVariantList m_Wanted;
    bool m_Active = false;
    std::optional<qint64> m_RefreshTime;
    // Hits that arrived while the callback was thinned.
    CFileSearchBatches m_Waiting;
    std::vector<quint32> m_SortedOrder;
    QList<CFileSort::Descriptor> m_SortedBy;
};
