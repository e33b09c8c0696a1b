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

namespace Poppler {
class Document;
}

// A link on a page: where it lies (as fractions of the page) and where it
// leads: a web address, or a page (from 1) of the same document.
struct ReaderPageLink {
    QRectF area;
    QString url;
    int page = 0;
};

// Renders pages of one PDF on a worker thread. The parsed document is kept
// for the queue's life (parsing may take seconds). Requests wait in a queue,
// high-priority ones first (the newest of them first); a result reaches its
// callback on the main thread, and not at all once the context is gone or
// the queue was cancelled.
class ReaderRenderQueue {
public:
    ReaderRenderQueue(const QString& path, const QString& password);
    // On a document opened already (by ReaderDocument::openPdf, on a
    // worker), which the queue takes over.
    ReaderRenderQueue(const QString& path, const QString& password, std::unique_ptr<Poppler::Document> opened);
    ~ReaderRenderQueue();
    ReaderRenderQueue(const ReaderRenderQueue&) = delete;
    ReaderRenderQueue& operator=(const ReaderRenderQueue&) = delete;

    // The page (from 1) drawn to fit into the size in pixels, white behind.
    // A valid clip draws only that part of it (in the pixels of that size);
    // a save path gets the picture as a PNG file, written on the worker.
    void request(int page, const QSize& size, bool highPriority, QObject* context,
                 std::function<void(const QImage&)> done, const QRect& clip = QRect(),
                 const QString& savePath = QString());
    // The same, the whole page, with its links (web addresses and pages of
    // the document) handed over with the picture.
    void requestPage(int page, const QSize& size, bool highPriority, QObject* context,
                     std::function<void(const QImage&, const QList<ReaderPageLink>&)> done);
    // Looks for the key (ignoring case) on `count` pages from `from` on,
    // round past the last page, one page a turn between the drawing jobs;
    // done gets the first page that holds it (0: none) and its hits as
    // fractions of the page. A newer search ends this one undelivered.
    void search(const QString& key, int from, int count, QObject* context,
                std::function<void(int page, const QList<QRectF>& hits)> done);
    // Drops the drawing that waits; what is being drawn is not delivered.
    // Pictures saved to a file (thumbnails) are drawn all the same.
    void cancelDrawing();
    // Drops every job, searches too.
    void cancelAll();
    // Draws a page now on the calling thread (for the worker and tests).
    static QImage renderPage(const QString& path, const QString& password, int page, const QSize& size,
                             const QRect& clip = QRect());
    // The links of a page of a document, on the calling thread.
    static QList<ReaderPageLink> pageLinks(Poppler::Document& pdf, int page);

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
    // The record's thumbnails are drawn by this queue (a reader's, with the
    // document parsed already) instead of one of their own, until the
    // record's operations are cancelled.
    void useQueue(const QString& guid, std::shared_ptr<ReaderRenderQueue> queue);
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
