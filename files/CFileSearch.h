#pragma once
#include "foundation/DoThingsResult.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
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
using CFileSearchHits = std::vector<CFileSearchHit>;

// What the walk hands to the main thread: a copy of every result so far and
// whether the walk has ended.
struct CFileSearchReport {
    CFileSearchHits hits;
    bool final = false;
};
Q_DECLARE_METATYPE(CFileSearchReport)

// Search as you type below one folder: every entry whose name contains the
// text, ignoring case, found by the worker job "searchFiles". A folder's own
// matches come before those of its sub-folders. Partial results reach the
// callback at most every kRefreshMs, the complete list always; each start
// abandons the previous walk. Symbolic links are listed but never followed.
class CFileSearch : public QObject, public CThreadForDoThingsDelegate {
public:
    enum NodeType { kAllEntries = 1, kFoldersOnly = 2 };
    static constexpr qint64 kRefreshMs = 400;
    // How often the walk hands partial results over; the callback side thins
    // them to kRefreshMs.
    static constexpr qint64 kWorkerReportMs = 100;

    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;
    // On the main thread; `final` is set once per walk, with the whole list.
    using ResultsCallback = std::function<void(const CFileSearchHits& hits, bool final)>;

    explicit CFileSearch(ResultsCallback onResults, Clock clock = {});
    ~CFileSearch() override;

    using Worker = std::function<QVariant(CThreadForDoThings& job, const QVariant& params, const QString& key)>;

    // Starts a walk below folder (the previous one is stopped). An empty text
    // matches every name. worker: the job function, searchFilesWorker unless
    // a caller needs its reports scripted.
    void start(const QString& folder, const QString& text, int nodeType = kAllEntries, Worker worker = {});
    // Stops the walk; nothing more reaches the callback.
    void cancel();
    // The next partial result shows at once (the search field began editing).
    void resetRefreshTime() { m_RefreshTime.reset(); }
    // A walk was started and has not ended or been cancelled.
    bool isRunning() const { return m_Active; }

    // The job's parameters: [text, folder, node type].
    static QVariantList parameters(const QString& text, const QString& folder, int nodeType = kAllEntries);
    // The job function of "searchFiles": walks, then reports the final list.
    static QVariant searchFilesWorker(CThreadForDoThings& job, const QVariant& params, const QString& key);
    // Walks folder and its sub-folders on the job's thread, appending to
    // result and reporting partial lists; lowerText is already lower-cased.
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
};
