/*
 * Draws PDF pages, searches their text and collects their links away from the main thread, and
 * keeps page thumbnails in memory and as PNG files. A ReaderRenderQueue puts jobs into a state it
 * shares with at most one running worker, which takes them from the front, works on the one parsed
 * document and posts results to the main thread. The state's lock guards the job list, the running
 * flag and the cancel counters, while the document is used by the worker without it.
 * ReaderThumbCache answers from memory, then from disk, and only then asks the queue it holds for
 * that document's guid.
 */
#include "readers/engine/ReaderThumbCache.h"

#include "platform/core/MainThread.h"
#include "platform/core/WorkQueue.h"
#include "platform/core/PlatformPaths.h"
#include "readers/engine/ReaderDocument.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>

#include <poppler-qt6.h>

#include <algorithm>
#include <deque>
#include <mutex>

namespace {

// One step for the worker. A key that isn't empty makes it a search; otherwise it is a drawing,
// answered through linked when that is set and else through done.
struct ReaderRenderJob {
    int page = 0;
    QSize size;
    QRect clip;
    QString savePath;
    // A job made with a context is delivered only while it lives.
    QPointer<QObject> context;
    // A QPointer is null both when no context was given and when the context has died; this flag
    // tells the two apart.
    bool bound = false;
    std::function<void(const QImage&)> done;
    // A search's step: the key looked for on `page`, then on the pages left.
    QString key;
    // Pages still to look at, the current one included, so 1 means this is the last.
    int left = 0;
    quint64 search = 0;
    std::function<void(int, const QList<QRectF>&)> found;
    // A whole page drawn with its links.
    std::function<void(const QImage&, const QList<ReaderPageLink>&)> linked;
};

// The key's places on a page, as fractions of the page.
QList<QRectF> readerHits(Poppler::Document& pdf, int page, const QString& key)
{
    QList<QRectF> hits;
    // Pages count from 1 here and from 0 in Poppler.
    std::unique_ptr<Poppler::Page> p = pdf.page(page - 1);
    if (!p)
        return hits;
    const QSizeF size = p->pageSizeF();
    // A page without an area would make the fractions below divide by zero.
    if (size.isEmpty())
        return hits;
    for (const QRectF& r : p->search(key, Poppler::Page::IgnoreCase))
        hits.append(QRectF(r.x() / size.width(), r.y() / size.height(), r.width() / size.width(),
                           r.height() / size.height()));
    return hits;
}

// Draws the page as large as fits into size with its proportions kept, so the picture can be
// smaller than size on one side. A page of 612 x 792 points asked for at 306 x 500 gets the scale
// min(0.5, 0.63) = 0.5, thus 36 dpi and about 306 x 396 pixels. The clip is in pixels of that
// scaled page; an invalid one means the whole page.
QImage readerDraw(Poppler::Document& pdf, int page, const QSize& size, const QRect& clip)
{
    std::unique_ptr<Poppler::Page> p = pdf.page(page - 1);
    if (!p || size.isEmpty())
        return {};
    const QSizeF points = p->pageSizeF();
    if (points.isEmpty())
        return {};
    const double scale = qMin(size.width() / points.width(), size.height() / points.height());
    const double dpi = 72.0 * scale;
    QImage image = clip.isValid() ? p->renderToImage(dpi, dpi, clip.x(), clip.y(), clip.width(), clip.height())
                                  : p->renderToImage(dpi, dpi);
    if (image.isNull())
        return {};
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        return flat;
    }
    return image;
}

std::unique_ptr<Poppler::Document> readerOpenForDrawing(const QString& path, const QString& password)
{
    std::unique_ptr<Poppler::Document> pdf = ReaderDocument::openPdf(path, password);
    if (pdf) {
        pdf->setRenderHint(Poppler::Document::Antialiasing);
        pdf->setRenderHint(Poppler::Document::TextAntialiasing);
    }
    return pdf;
}

// A whole file or none: a reader never sees half a thumbnail.
void readerSavePng(const QImage& image, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // Without commit, QSaveFile drops what was written and leaves an earlier file at the path as
    // it was.
    if (file.open(QIODevice::WriteOnly) && image.save(&file, "PNG"))
        file.commit();
}

} // namespace

struct ReaderRenderQueue::Shared {
    QString path;
    QString password;
    // The worker's alone: opened by the first job that needs it.
    std::unique_ptr<Poppler::Document> pdf;
    // Records the attempt, not its success: a file that failed to open isn't tried again for each
    // job.
    bool opened = false;
    std::mutex lock;
    std::deque<ReaderRenderJob> jobs;
    bool running = false;
    // Counts cancelled drawing, and cancelled jobs of every kind.
    quint64 generation = 0;
    quint64 cancelled = 0;

    void work()
    {
        for (;;) {
            ReaderRenderJob job;
            quint64 gen = 0;
            quint64 all = 0;
            {
                // The lock is held only to take a job, so callers don't wait for a drawing.
                // Finding the list empty and clearing running happen under the same hold;
                // otherwise a job added in between would see a running worker and stay in the
                // list.
                std::lock_guard<std::mutex> hold(lock);
                if (jobs.empty()) {
                    running = false;
                    return;
                }
                job = std::move(jobs.front());
                jobs.pop_front();
                // The counters as they stand when the job leaves the list. From then on a cancel
                // can't remove it, only raise them, which the comparison after drawing notices.
                gen = generation;
                all = cancelled;
            }
            if (!job.key.isEmpty()) {
                searchStep(std::move(job));
                continue;
            }
            QImage image;
            QList<ReaderPageLink> links;
            if (Poppler::Document* doc = document()) {
                image = readerDraw(*doc, job.page, job.size, job.clip);
                if (job.linked)
                    links = pageLinks(*doc, job.page);
            }
            // Saved before the cancel check, so a finished thumbnail reaches the disk even when
            // its callback is dropped.
            if (!image.isNull() && !job.savePath.isEmpty())
                readerSavePng(image, job.savePath);
            // A null picture is delivered as well, so callbacks must expect one. Once posted, a
            // result is no longer stopped by a cancel, only by the end of its context.
            std::lock_guard<std::mutex> hold(lock);
            // A picture saved to a file outlives cancelled drawing.
            if (job.savePath.isEmpty() ? gen != generation : all != cancelled)
                continue;
            if (job.linked)
                platform::MainThread::post(
                    [context = job.context, bound = job.bound, linked = std::move(job.linked), image, links] {
                        if (!bound || context)
                            linked(image, links);
                    });
            else if (job.done)
                platform::MainThread::post(
                    [context = job.context, bound = job.bound, done = std::move(job.done), image] {
                        if (!bound || context)
                            done(image);
                    });
        }
    }

    // The document, opened the first time (null when it cannot be).
    Poppler::Document* document()
    {
        if (!opened) {
            pdf = readerOpenForDrawing(path, password);
            opened = true;
        }
        return pdf.get();
    }

    // Looks at one page, then puts the search back at the end of the list or reports. Starting at
    // page 9 of 10 with 10 pages left, it goes 9, 10, 1, 2 and so on to 8, since 10 % 10 + 1 = 1.
    void searchStep(ReaderRenderJob job)
    {
        QList<QRectF> hits;
        int pages = 0;
        if (Poppler::Document* doc = document()) {
            hits = readerHits(*doc, job.page, job.key);
            pages = doc->numPages();
        }
        std::lock_guard<std::mutex> hold(lock);
        // A newer search or cancelAll has raised the number: this one ends without calling found.
        if (job.search != search)
            return;
        if (hits.isEmpty() && job.left > 1 && pages > 0) {
            // The drawing asked for meanwhile goes first.
            job.page = job.page % pages + 1;
            --job.left;
            jobs.push_back(std::move(job));
            return;
        }
        // Page 0 with an empty list tells the caller that nothing was found.
        platform::MainThread::post([context = job.context, bound = job.bound, found = std::move(job.found),
                                    page = hits.isEmpty() ? 0 : job.page, hits] {
            if (!bound || context)
                found(page, hits);
        });
    }

    // The caller must hold the lock. The task captures the shared pointer rather than this, which
    // keeps the state alive for as long as the worker runs.
    void startWorker(const std::shared_ptr<Shared>& self)
    {
        if (running)
            return;
        running = true;
        platform::WorkQueue::shared().start([self] { self->work(); });
    }

    // The number of the latest search; a search job carrying an older one stops at its next step.
    quint64 search = 0;
};

ReaderRenderQueue::ReaderRenderQueue(const QString& path, const QString& password)
    : m_Shared(std::make_shared<Shared>())
{
    m_Shared->path = path;
    m_Shared->password = password;
}

// Takes over a document that is already parsed, with the same hints as one opened for drawing. For
// null, the first job opens the path instead.
ReaderRenderQueue::ReaderRenderQueue(const QString& path, const QString& password,
                                     std::unique_ptr<Poppler::Document> opened)
    : ReaderRenderQueue(path, password)
{
    if (opened) {
        opened->setRenderHint(Poppler::Document::Antialiasing);
        opened->setRenderHint(Poppler::Document::TextAntialiasing);
        m_Shared->pdf = std::move(opened);
        m_Shared->opened = true;
    }
}

ReaderRenderQueue::~ReaderRenderQueue()
{
    // A running worker holds the shared state until it sees the empty queue.
    cancelAll();
    // Freeing a large parsed document takes a while: not on the caller's
    // thread.
    platform::WorkQueue::shared().start([shared = std::move(m_Shared)]() mutable { shared.reset(); });
}

// Puts the job first (asked for now) or last, and wakes the worker.
static void enqueueRenderJob(const std::shared_ptr<ReaderRenderQueue::Shared>& shared, ReaderRenderJob job, bool highPriority)
{
    std::lock_guard<std::mutex> hold(shared->lock);
    // Urgent jobs each go to the very front, so the latest one asked for is drawn first.
    if (highPriority)
        shared->jobs.push_front(std::move(job));
    else
        shared->jobs.push_back(std::move(job));
    shared->startWorker(shared);
}

void ReaderRenderQueue::request(int page, const QSize& size, bool highPriority, QObject* context,
                                std::function<void(const QImage&)> done, const QRect& clip,
                                const QString& savePath)
{
    ReaderRenderJob job;
    job.page = page;
    job.size = size;
    job.clip = clip;
    job.savePath = savePath;
    job.context = context;
    job.bound = context != nullptr;
    job.done = std::move(done);
    enqueueRenderJob(m_Shared, std::move(job), highPriority);
}

void ReaderRenderQueue::requestPage(int page, const QSize& size, bool highPriority, QObject* context,
                                    std::function<void(const QImage&, const QList<ReaderPageLink>&)> done)
{
    ReaderRenderJob job;
    job.page = page;
    job.size = size;
    job.context = context;
    job.bound = context != nullptr;
    job.linked = std::move(done);
    enqueueRenderJob(m_Shared, std::move(job), highPriority);
}

// The key must not be empty, as that is what marks a job as a search. Raising the number and
// adding the job share one hold of the lock; enqueueRenderJob can't be used inside it because it
// locks the same non-recursive mutex.
void ReaderRenderQueue::search(const QString& key, int from, int count, QObject* context,
                               std::function<void(int, const QList<QRectF>&)> done)
{
    ReaderRenderJob job;
    job.page = from;
    job.context = context;
    job.bound = context != nullptr;
    job.key = key;
    job.left = count;
    job.found = std::move(done);
    std::lock_guard<std::mutex> hold(m_Shared->lock);
    job.search = ++m_Shared->search;
    m_Shared->jobs.push_front(std::move(job));
    m_Shared->startWorker(m_Shared);
}

// Drops pictures meant only for display; searches and thumbnails to be saved stay. The raised
// counter also discards the picture being drawn now.
void ReaderRenderQueue::cancelDrawing()
{
    std::lock_guard<std::mutex> hold(m_Shared->lock);
    auto& jobs = m_Shared->jobs;
    jobs.erase(std::remove_if(jobs.begin(), jobs.end(),
                              [](const ReaderRenderJob& j) { return j.key.isEmpty() && j.savePath.isEmpty(); }),
               jobs.end());
    ++m_Shared->generation;
}

void ReaderRenderQueue::cancelAll()
{
    std::lock_guard<std::mutex> hold(m_Shared->lock);
    m_Shared->jobs.clear();
    // Clearing the list misses the job in the worker's hands; the three counters cover it whether
    // it is a plain drawing, one being saved or a search.
    ++m_Shared->generation;
    ++m_Shared->cancelled;
    ++m_Shared->search;
}

// Opens the file anew and draws on the calling thread, which waits for it; no queue is involved.
QImage ReaderRenderQueue::renderPage(const QString& path, const QString& password, int page, const QSize& size,
                                     const QRect& clip)
{
    std::unique_ptr<Poppler::Document> pdf = readerOpenForDrawing(path, password);
    return pdf ? readerDraw(*pdf, page, size, clip) : QImage();
}

QList<ReaderPageLink> ReaderRenderQueue::pageLinks(Poppler::Document& pdf, int page)
{
    QList<ReaderPageLink> out;
    std::unique_ptr<Poppler::Page> p = pdf.page(page - 1);
    if (!p)
        return out;
    for (const std::unique_ptr<Poppler::Link>& link : p->links()) {
        ReaderPageLink found;
        // Turns a negative width or height into a positive one, so that the area can be tested for
        // containing a point.
        found.area = link->linkArea().normalized();
        if (link->linkType() == Poppler::Link::Browse) {
            found.url = static_cast<Poppler::LinkBrowse*>(link.get())->url();
        } else if (link->linkType() == Poppler::Link::Goto) {
            auto* go = static_cast<Poppler::LinkGoto*>(link.get());
            // The target lies in another file, so its page number would mean nothing in this
            // document.
            if (go->isExternal())
                continue;
            found.page = go->destination().pageNumber();
        } else {
            continue;
        }
        out.append(found);
    }
    return out;
}

ReaderThumbCache::ReaderThumbCache() : m_Images(kMemoryKB) {}

ReaderThumbCache* ReaderThumbCache::sharedInstance()
{
    static ReaderThumbCache* cache = new ReaderThumbCache;
    return cache;
}

QString ReaderThumbCache::thumbFolder(const QString& guid)
{
    return platform::PlatformPaths::library() + QStringLiteral("/Caches/Thumbs/") + guid;
}

void ReaderThumbCache::touchThumbCacheWithGUID(const QString& guid)
{
    // An empty guid would name the folder that holds all the thumbnail folders.
    if (guid.isEmpty())
        return;
    const QString folder = thumbFolder(guid);
    QDir().mkpath(folder);
    QFile(folder).setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
}

// A picture found in memory or on disk is returned at once and done isn't called; otherwise the
// result is null and done gets the picture later. Page 3 at 100 x 140 is kept under
// "3-100x140.png" in the guid's folder, and the full path is also the key in memory.
QImage ReaderThumbCache::thumbRequest(const QString& path, const QString& password, const QString& guid, int page,
                                      const QSize& size, bool highPriority, QObject* context,
                                      std::function<void(const QImage&)> done)
{
    const QString file = thumbFolder(guid) + QStringLiteral("/%1-%2x%3.png").arg(page).arg(size.width()).arg(size.height());
    if (const QImage* kept = m_Images.object(file))
        return *kept;
    QImage stored;
    if (QFileInfo::exists(file) && stored.load(file, "PNG")) {
        keep(file, stored);
        return stored;
    }
    // A reference, so the queue made below is stored in the map. Path and password count only when
    // the guid has no queue yet.
    std::shared_ptr<ReaderRenderQueue>& queue = m_Queues[guid];
    if (!queue)
        queue = std::make_shared<ReaderRenderQueue>(path, password);
    // The worker stores the file; the main thread keeps the picture.
    queue->request(
        page, size, highPriority, context,
        [this, file, done = std::move(done)](const QImage& image) {
            if (!image.isNull())
                keep(file, image);
            if (done)
                done(image);
        },
        QRect(), file);
    return {};
}

// Thumbnails of this guid are then drawn by the given queue and its document.
// cancelOperationsWithGUID will cancel everything in that queue, not just thumbnails.
void ReaderThumbCache::useQueue(const QString& guid, std::shared_ptr<ReaderRenderQueue> queue)
{
    m_Queues.insert(guid, std::move(queue));
}

void ReaderThumbCache::cancelOperationsWithGUID(const QString& guid)
{
    // Taking the queue out of the map means the next request for this guid makes a new one.
    if (auto queue = m_Queues.take(guid))
        queue->cancelAll();
}

void ReaderThumbCache::keep(const QString& file, const QImage& image)
{
    // The cost is in kilobytes: 100 x 140 pixels of 4 bytes are 56000 bytes, thus 54. Tiny
    // pictures count as 1, since a cost of 0 would escape the limit. The cache owns the copy and
    // may delete it at any insert, so pointers from object() must not be kept.
    m_Images.insert(file, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
}

// Empties the memory only; the PNG files stay and fill it again on request.
void ReaderThumbCache::removeAllObjects()
{
    m_Images.clear();
}
