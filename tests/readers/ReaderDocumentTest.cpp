// The PDF reading record: storing and finding it again, locked and damaged
// files, strokes burnt into the file as annotations, and the thumbnails
// stored by the worker that draws them.
#include "platform/core/PlatformPaths.h"
#include "platform/core/WorkQueue.h"
#include "readers/engine/ReaderDocument.h"
#include "readers/engine/ReaderThumbCache.h"
#include "tests/readers/PdfFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QThread>

#include <poppler-annotation.h>
#include <poppler-qt6.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Runs the reading record and the thumbnail cache against real files on disk. SetUp gives each
// test an empty home with an eight-page guide.pdf in the documents' books folder; the tests then
// open it through withDocumentFilePath or openPdf, change something, and judge the outcome by what
// a second opening, Poppler or a folder listing shows. The hooks that ReaderDocument offers for
// tests are shared by the whole program, not held by the fixture, so whoever sets one must clear
// it again. Two tests also depend on the split between the worker that draws and the main thread,
// where the callbacks arrive.
class ReaderDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The home is emptied before the folder is made, so no record or thumbnail from an earlier
        // test can be found for the same file name.
        testsupport::resetHome();
        folder = platform::PlatformPaths::documents() + "/books";
        ASSERT_TRUE(QDir().mkpath(folder));
        pdf = folder + "/guide.pdf";
        ASSERT_TRUE(testsupport::writeTestPdf(pdf, 8));
    }
    // Runs even when an ASSERT ends a test early, so a check left in place by a failed case can't
    // reach the next test.
    void TearDown() override { ReaderDocument::writtenCheckForTests() = {}; }
    QString folder;
    QString pdf;
};

TEST_F(ReaderDocumentTest, ARecordIsStoredAsABinaryListAndFoundAgain)
{
    auto doc = ReaderDocument::withDocumentFilePath(pdf, QString());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->pageCount(), 8);
    EXPECT_EQ(doc->pageNumber(), 1);
    EXPECT_EQ(doc->guid().size(), 36);
    EXPECT_EQ(doc->filePath(), pdf);
    EXPECT_EQ(doc->relativePath(), "/Documents/books/guide.pdf");
    EXPECT_EQ(doc->lastOpen(), ReaderDocument::referenceDate());
    const QString record = platform::PlatformPaths::library() + "/Application Support/guide.plist";
    // The record is on disk before anything was saved by hand: opening a file with no record
    // stores one. Its name comes from the PDF's own name (guide.pdf gives guide.plist), and
    // "bplist00" is the opening of a binary property list.
    EXPECT_TRUE(testsupport::readFile(record).startsWith("bplist00"));

    doc->setPageNumber(5);
    doc->toggleBookmark(2);
    // Toggling adds a page that is absent and removes one that is present: 2 and 7 go in, 9 goes
    // in and out again, which leaves {2, 7}.
    doc->toggleBookmark(7);
    doc->toggleBookmark(9); // pages are not checked here; the reader only marks its own
    doc->toggleBookmark(9);
    doc->setPageNumber(99); // outside: ignored
    ASSERT_TRUE(doc->saveReaderDocument());

    auto again = ReaderDocument::withDocumentFilePath(pdf, QString());
    ASSERT_TRUE(again);
    // An equal guid shows that the stored record was found; a new one would differ. Page 5 also
    // shows that the later 99 didn't overwrite it.
    EXPECT_EQ(again->guid(), doc->guid());
    EXPECT_EQ(again->pageNumber(), 5);
    EXPECT_EQ(again->bookmarks(), (std::set<int>{2, 7}));
}

TEST_F(ReaderDocumentTest, AChangedOrOtherFileStartsANewRecord)
{
    struct Case {
        const char* name;
        std::function<QString()> change; // answers the path opened next
    };
    const QString other = QDir(folder).filePath("other");
    // Each case breaks one part of the match between file and record: the size, the modification
    // time, or the path with the name kept.
    const Case cases[] = {
        {"other size", [&] { testsupport::writeTestPdf(pdf, 9); return pdf; }},
        {"same size, newer time",
         [&] {
             // setFileTime needs an open file, and ReadWrite opens it without truncating, so the
             // size stays the same and only the time differs.
             QFile f(pdf);
             f.open(QIODevice::ReadWrite);
             f.setFileTime(QFileInfo(pdf).lastModified().addSecs(60), QFileDevice::FileModificationTime);
             return pdf;
         }},
        {"same name elsewhere",
         [&] {
             // QFile::copy doesn't create folders, so the target folder has to exist first.
             QDir().mkpath(other);
             QFile::copy(pdf, other + "/guide.pdf");
             return other + "/guide.pdf";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, because the one before may have left nine pages or a shifted
        // time behind.
        testsupport::writeTestPdf(pdf, 8);
        auto doc = ReaderDocument::withDocumentFilePath(pdf, QString());
        ASSERT_TRUE(doc);
        // Page 4 and bookmark 3 differ from what a new record holds (page 1, no bookmarks), so a
        // record wrongly taken over would show below.
        doc->setPageNumber(4);
        doc->toggleBookmark(3);
        doc->saveReaderDocument();
        const QString next = c.change();
        auto fresh = ReaderDocument::withDocumentFilePath(next, QString());
        ASSERT_TRUE(fresh);
        EXPECT_NE(fresh->guid(), doc->guid());
        EXPECT_EQ(fresh->pageNumber(), 1);
        EXPECT_TRUE(fresh->bookmarks().empty());
        EXPECT_EQ(fresh->filePath(), next);
    }
}

TEST_F(ReaderDocumentTest, WhatIsNoReadablePdfGivesNoRecord)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        ReaderDocument::OpenState state;
    };
    // The start of the file decides the state: without "%PDF-" it is NotPdf, while a file that has
    // it but can't be parsed is Damaged.
    const Case cases[] = {
        {"named .pdf, other bytes", "hello, not a document", ReaderDocument::OpenState::NotPdf},
        {"too short", "%PD", ReaderDocument::OpenState::NotPdf},
        {"damaged", "%PDF-1.4\n1 0 obj << /Type /Catalog >> garbage", ReaderDocument::OpenState::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + "/bad.pdf";
        ASSERT_TRUE(testsupport::writeFile(path, c.bytes));
        EXPECT_FALSE(ReaderDocument::withDocumentFilePath(path, QString()));
        // Starts as the one value no case expects, so the comparison fails if openPdf leaves the
        // state untouched.
        ReaderDocument::OpenState state = ReaderDocument::OpenState::Opened;
        EXPECT_FALSE(ReaderDocument::openPdf(path, QString(), &state));
        EXPECT_EQ(state, c.state);
    }
    EXPECT_FALSE(ReaderDocument::withDocumentFilePath(folder + "/missing.pdf", QString()));
    // A damaged record file counts as none and is kept aside.
    const QFileInfo record(ReaderDocument::archiveFilePath(pdf));
    // Put where the record for guide.pdf belongs before that file is first opened; it has the
    // right opening bytes but no readable content.
    ASSERT_TRUE(testsupport::writeFile(record.filePath(), "bplist00 broken"));
    auto doc = ReaderDocument::withDocumentFilePath(pdf, QString());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->pageNumber(), 1);
    const QStringList aside = record.dir().entryList({record.fileName() + ".unreadable-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    // The bytes are moved aside unchanged, not rewritten, so whatever the old record held can
    // still be looked at.
    EXPECT_EQ(testsupport::readFile(record.dir().filePath(aside[0])), "bplist00 broken");
}

TEST_F(ReaderDocumentTest, AnEncryptedPdfOpensWithItsPassword)
{
    const QString locked = folder + "/locked.pdf";
    const QString open = folder + "/open.pdf";
    ASSERT_TRUE(testsupport::encryptPdf(pdf, locked, "s3cret"));
    ASSERT_TRUE(testsupport::encryptPdf(pdf, open, ""));

    // Preset to Opened so that NeedsPassword can only come from the call.
    ReaderDocument::OpenState state = ReaderDocument::OpenState::Opened;
    EXPECT_FALSE(ReaderDocument::openPdf(locked, QString(), &state));
    EXPECT_EQ(state, ReaderDocument::OpenState::NeedsPassword);
    EXPECT_FALSE(ReaderDocument::withDocumentFilePath(locked, QString()));
    EXPECT_FALSE(ReaderDocument::withDocumentFilePath(locked, "wrong"));
    auto doc = ReaderDocument::withDocumentFilePath(locked, "s3cret");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->pageCount(), 8);
    // The stored record does not open the file for someone without the password.
    EXPECT_FALSE(ReaderDocument::withDocumentFilePath(locked, QString()));
    EXPECT_TRUE(ReaderDocument::withDocumentFilePath(locked, "s3cret"));

    // Being encrypted isn't enough to count as locked: this copy opens with no password given.
    auto empty = ReaderDocument::withDocumentFilePath(open, QString());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->pageCount(), 8);
}

// Strokes of each tool on a 600 x 800 picture of page 2.
ReaderPageStrokes drawnStrokes()
{
    // The strokes share colour, width and opacity, so the annotation checks can compare against
    // fixed values: red 200 and opacity 0.5.
    auto stroke = [](int tool, QList<QPointF> points) {
        CDrawingStroke s;
        s.tool = tool;
        s.color = QColor(200, 30, 30);
        s.width = 6;
        s.alpha = 0.5;
        s.points = std::move(points);
        return s;
    };
    ReaderPageStrokes page;
    // Points are in pixels of this picture, and its size is what turns them into shares of the
    // page: the pen's first point (60, 80) becomes 60/600 and 80/800, so 0.1 and 0.1.
    page.imageSize = QSizeF(600, 800);
    page.strokes = {stroke(CDrawingStroke::Pen, {{60, 80}, {120, 100}, {180, 160}}),
                    stroke(CDrawingStroke::Line, {{300, 400}, {450, 400}}),
                    stroke(CDrawingStroke::RectFilled, {{100, 500}, {200, 600}}),
                    stroke(CDrawingStroke::EllipseOutline, {{300, 500}, {400, 650}})};
    return page;
}

TEST_F(ReaderDocumentTest, StrokesAreBurntInAsAnnotations)
{
    QString error;
    // The map's key is a page number counted from 1, while Poppler counts from 0; the strokes for
    // page 2 are therefore looked for at page(1) below.
    ASSERT_TRUE(ReaderDocument::writeAnnotations(pdf, QString(), {{2, drawnStrokes()}}, &error)) << error.toStdString();

    std::unique_ptr<Poppler::Document> back = Poppler::Document::load(pdf);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->numPages(), 8);
    // Asks for ink only, since page 1 has link annotations of its own from the fixture.
    EXPECT_TRUE(back->page(0)->annotations({Poppler::Annotation::AInk}).empty());
    // Page 2 has no links, so whatever is found here was burnt in. One annotation per stroke is
    // expected, and a stray kind would show up as "other".
    std::vector<std::unique_ptr<Poppler::Annotation>> annotations = back->page(1)->annotations();
    QStringList kinds;
    for (const auto& a : annotations) {
        switch (a->subType()) {
        case Poppler::Annotation::AInk: {
            kinds << "ink";
            const auto paths = static_cast<Poppler::InkAnnotation*>(a.get())->inkPaths();
            ASSERT_EQ(paths.size(), 1);
            ASSERT_EQ(paths[0].size(), 3);
            EXPECT_NEAR(paths[0][0].x(), 0.1, 0.01);
            EXPECT_NEAR(paths[0][0].y(), 0.1, 0.01);
            EXPECT_NEAR(a->style().opacity(), 0.5, 0.01);
            EXPECT_EQ(a->style().color().red(), 200);
            break;
        }
        case Poppler::Annotation::ALine:
            kinds << "line";
            break;
        case Poppler::Annotation::AGeom: {
            auto* geom = static_cast<Poppler::GeomAnnotation*>(a.get());
            const bool square = geom->geomType() == Poppler::GeomAnnotation::InscribedSquare;
            kinds << (square ? "square" : "circle");
            // Checks both ways at once: the filled rectangle must have an inner colour and the
            // outlined ellipse must have none.
            EXPECT_EQ(geom->geomInnerColor().isValid(), square); // the rectangle was filled
            break;
        }
        default:
            kinds << "other";
        }
    }
    // Sorted so that the order of annotations in the file doesn't matter.
    kinds.sort();
    EXPECT_EQ(kinds, QStringList({"circle", "ink", "line", "square"}));
    // Other readers see them too.
    const testsupport::ProcessResult info = testsupport::run("pdfinfo", {pdf});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_TRUE(info.out.contains("Pages:           8")) << info.out.toStdString();
    // Nothing is left beside the file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"guide.pdf"}));
}

TEST_F(ReaderDocumentTest, AFailedBurnLeavesTheFileAsItWas)
{
    const QString locked = folder + "/locked.pdf";
    ASSERT_TRUE(testsupport::encryptPdf(pdf, locked, "s3cret"));
    const QString other = folder + "/other.pdf";
    ASSERT_TRUE(testsupport::writeFile(other, "not a pdf any more"));
    struct Case {
        const char* name;
        QString path;
        QString password;
        std::function<void(const QString& written)> check;
    };
    // The cases fail at different points: the first after the new file is written, the other two
    // because the original can't be opened as asked.
    const Case cases[] = {
        {"the written file does not read back", pdf, QString(),
         [](const QString& written) {
             QFile f(written);
             // Cuts the file handed to the check to 200 bytes, which loses its end and leaves it
             // unreadable.
             f.resize(200);
         }},
        {"the password no longer opens it", locked, "wrong", {}},
        {"the file turned into something else", other, QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = testsupport::readFile(c.path);
        // Hidden files are listed too, so a temporary file left under a dotted name would be
        // noticed.
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        // For cases without a check this stores an empty function, which also removes the one from
        // the case before.
        ReaderDocument::writtenCheckForTests() = c.check;
        QString error;
        EXPECT_FALSE(ReaderDocument::writeAnnotations(c.path, c.password, {{2, drawnStrokes()}}, &error));
        EXPECT_FALSE(error.isEmpty());
        ReaderDocument::writtenCheckForTests() = {};
        EXPECT_EQ(testsupport::readFile(c.path), before);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), files);
    }
}

// The worker writes each thumbnail's file, whole, before the main thread
// hears of it: the files appear while the main thread does nothing but
// look, and the pictures then come from memory, then from disk.
TEST_F(ReaderDocumentTest, ThumbnailFilesAreWrittenByTheWorker)
{
    auto doc = ReaderDocument::withDocumentFilePath(pdf, QString());
    ASSERT_TRUE(doc);
    ReaderThumbCache* cache = ReaderThumbCache::sharedInstance();
    const QSize size(60, 80);
    QObject receiver;
    QList<int> delivered;
    // A thumbnail not yet at hand gives a null image at once; the picture comes later through the
    // callback.
    for (int page = 1; page <= 8; ++page)
        EXPECT_TRUE(cache->thumbRequest(pdf, QString(), doc->guid(), page, size, false, &receiver,
                                        [&delivered, page](const QImage&) { delivered.append(page); })
                        .isNull());
    // Hides the fixture's folder of the same name: from here on it means the record's thumbnail
    // folder.
    const QDir folder(ReaderThumbCache::thumbFolder(doc->guid()));
    QElapsedTimer guard;
    guard.start();
    // No event is handled here, so nothing of the main thread's writes.
    while (folder.entryList({"*-60x80.png"}).size() < 8 && guard.elapsed() < testsupport::kHangGuardMs)
        QThread::yieldCurrentThread();
    EXPECT_EQ(folder.entryList({"*-60x80.png"}).size(), 8);
    // The files are complete, yet no callback has run, as callbacks need the main thread's event
    // loop. The wait below lets them through.
    EXPECT_TRUE(delivered.isEmpty());
    EXPECT_TRUE(testsupport::waitFor([&] { return delivered.size() == 8; }));
    for (int page = 1; page <= 8; ++page) {
        QImage stored(folder.filePath(QString("%1-60x80.png").arg(page)));
        ASSERT_FALSE(stored.isNull()) << page;
        // The size in the file name is the box asked for, not the picture's own. A 612 x 792 page
        // fitted into 60 x 80 is 60 wide and about 78 high, so only one side has to match.
        EXPECT_TRUE(stored.width() == size.width() || stored.height() == size.height()) << page;
        EXPECT_EQ(cache->thumbRequest(pdf, QString(), doc->guid(), page, size, false, &receiver, {}).size(),
                  stored.size());
    }
    // Empties the memory, so the picture returned at once by the next request has to come from
    // disk.
    cache->removeAllObjects();
    EXPECT_FALSE(cache->thumbRequest(pdf, QString(), doc->guid(), 3, size, false, &receiver, {}).isNull());
    // Nothing but the thumbnails: no half-written file is left.
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden).size(), 8);
}

// A reader's queue draws its record's thumbnails too (one parse of the
// file); drawing cancelled for a new size leaves the thumbnails alone.
TEST_F(ReaderDocumentTest, ThumbnailsOnAReadersQueueOutliveItsCancelledDrawing)
{
    auto doc = ReaderDocument::withDocumentFilePath(pdf, QString());
    ASSERT_TRUE(doc);
    // The worker waits in the parse until every job is asked for.
    std::mutex lock;
    std::condition_variable wake;
    bool release = false;
    // Counted on the worker and read on the main thread, hence atomic.
    std::atomic<int> parsed{0};
    ReaderDocument::parsingForTests() = [&](const QString&) {
        ++parsed;
        std::unique_lock<std::mutex> held(lock);
        // The condition is checked under the lock, so a release that comes before the wait isn't
        // missed and a spurious wake-up doesn't end it.
        wake.wait(held, [&] { return release; });
    };
    auto letGo = [&] {
        {
            std::lock_guard<std::mutex> held(lock);
            release = true;
        }
        wake.notify_all();
    };
    // Cleans up on every way out, a failed ASSERT included. The order matters: free the worker,
    // wait until it is done, and only then remove the hook, which refers to the mutex, condition
    // and flag above. Those are declared earlier and so outlive this object.
    struct Unhook {
        std::function<void()> letGo;
        ~Unhook()
        {
            letGo();
            platform::WorkQueue::shared().waitForDone(testsupport::kHangGuardMs);
            ReaderDocument::parsingForTests() = nullptr;
        }
    } unhook{letGo};
    auto queue = std::make_shared<ReaderRenderQueue>(pdf, QString());
    ReaderThumbCache* cache = ReaderThumbCache::sharedInstance();
    // Must come before the thumbnail requests: they have to be drawn on this queue for the single
    // parse checked at the end.
    cache->useQueue(doc->guid(), queue);
    QObject receiver;
    QList<int> drawn;
    QList<int> thumbs;
    queue->request(1, QSize(300, 400), true, &receiver, [&](const QImage&) { drawn.append(1); });
    for (int page = 1; page <= 8; ++page)
        cache->thumbRequest(pdf, QString(), doc->guid(), page, QSize(60, 80), page == 1, &receiver,
                            [&thumbs, page](const QImage& image) {
                                // A null image isn't counted, so a thumbnail dropped by the
                                // cancelling couldn't pass for a drawn one.
                                if (!image.isNull())
                                    thumbs.append(page);
                            });
    // Asked for after the thumbnails, so page drawings are requested on both sides of them when
    // the cancelling comes.
    queue->requestPage(2, QSize(300, 400), false, &receiver,
                       [&](const QImage&, const QList<ReaderPageLink>&) { drawn.append(2); });
    // The worker is now held in the parse with every job still undone, so the cancelling can't
    // come too late.
    ASSERT_TRUE(testsupport::waitFor([&] { return parsed.load() == 1; }));
    queue->cancelDrawing();
    letGo();
    EXPECT_TRUE(testsupport::waitFor([&] { return thumbs.size() == 8; }));
    EXPECT_TRUE(platform::WorkQueue::shared().waitForDone(testsupport::kHangGuardMs));
    // Callbacks already posted are run before looking at drawn; otherwise an empty list might only
    // mean they hadn't arrived yet.
    EXPECT_TRUE(testsupport::drainPosted());
    // These callbacks append whatever image they get, so even a null one delivered for a cancelled
    // drawing would fail here.
    EXPECT_TRUE(drawn.isEmpty());
    EXPECT_EQ(QDir(ReaderThumbCache::thumbFolder(doc->guid())).entryList({"*-60x80.png"}).size(), 8);
    EXPECT_EQ(parsed.load(), 1);
    cache->cancelOperationsWithGUID(doc->guid());
}

} // namespace
