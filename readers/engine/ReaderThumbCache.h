#pragma once
#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QRect>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

// Renders pages of one PDF on a worker thread that holds its own copy of the
// document. Requests wait in a queue, high-priority ones first (the newest of
// them first); a result reaches its callback on the main thread, and not at
// all once the context is gone or the queue was cancelled.
class ReaderRenderQueue {
public:
    ReaderRenderQueue(const QString& path, const QString& password);
    ~ReaderRenderQueue();
    ReaderRenderQueue(const ReaderRenderQueue&) = delete;
    ReaderRenderQueue& operator=(const ReaderRenderQueue&) = delete;

    // The page (from 1) drawn to fit into the size in pixels, white behind.
    // A valid clip draws only that part of it (in the pixels of that size);
    // a save path gets the picture as a PNG file, written on the worker.
    void request(int page, const QSize& size, bool highPriority, QObject* context,
                 std::function<void(const QImage&)> done, const QRect& clip = QRect(),
                 const QString& savePath = QString());
    // Looks for the key (ignoring case) on `count` pages from `from` on,
    // round past the last page, one page a turn between the drawing jobs;
    // done gets the first page that holds it (0: none) and its hits as
    // fractions of the page. A newer search ends this one undelivered.
    void search(const QString& key, int from, int count, QObject* context,
                std::function<void(int page, const QList<QRectF>& hits)> done);
    // Drops the drawing that waits; what is being drawn is not delivered.
    void cancelDrawing();
    // Drops every job, searches too.
    void cancelAll();
    // Draws a page now on the calling thread (for the worker and tests).
    static QImage renderPage(const QString& path, const QString& password, int page, const QSize& size,
                             const QRect& clip = QRect());

    struct Shared;

private:
    std::shared_ptr<Shared> m_Shared;
};

// Page thumbnails of the records, kept on disk under each record's
// identifier (Library/Caches/Thumbs/GUID/PAGE-WxH.png), written by the
// worker that draws them, and in a bounded memory cache while the reader is
// open. Main thread only.
class ReaderThumbCache {
public:
    static ReaderThumbCache* sharedInstance();
    // The folder of a record's thumbnails.
    static QString thumbFolder(const QString& guid);
    // Marks the record's folder as used now (made when missing).
    static void touchThumbCacheWithGUID(const QString& guid);

    // The thumbnail when cached; else it is made on a worker, stored, and
    // handed to done on the main thread (unless the context is gone).
    QImage thumbRequest(const QString& path, const QString& password, const QString& guid, int page,
                        const QSize& size, bool highPriority, QObject* context,
                        std::function<void(const QImage&)> done);
    // Stops what waits for a record.
    void cancelOperationsWithGUID(const QString& guid);
    // Empties the memory cache (the files stay).
    void removeAllObjects();

    // The memory cache's bound, in kilobytes of pixels.
    static constexpr int kMemoryKB = 64 * 1024;

private:
    ReaderThumbCache();
    void keep(const QString& file, const QImage& image);
    QCache<QString, QImage> m_Images;
    QHash<QString, std::shared_ptr<ReaderRenderQueue>> m_Queues;
};
