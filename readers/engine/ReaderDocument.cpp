/*
 * Keeps a record per PDF (page, bookmarks, file size and date) as a property list and writes drawn
 * strokes into the PDF as annotations. Opening a path tries the stored record first and uses it
 * while it still fits the file on disk; otherwise a new one is made and saved. Strokes gather per
 * page, counted from 1, until saveAnnotationsToDoc copies them to a one-thread queue. There
 * writeAnnotations builds a new file beside the original, reads it back and renames it over the
 * original.
 */
#include "readers/engine/ReaderDocument.h"

#include "foundation/engine/CAppPaths.h"
#include "foundation/engine/CPropertyFile.h"
#include "platform/core/MainThread.h"
#include "platform/core/WorkQueue.h"
#include "platform/core/PartialFile.h"
#include "platform/core/PlatformPaths.h"
#include "platform/core/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTimeZone>
#include <QUuid>
#include <QVariantList>
#include <QVariantMap>

#include <poppler-annotation.h>
#include <poppler-qt6.h>

#include <cstdio>

namespace {

// Exports run one after another, so two never write the same file at once.
// Kept to the end of the process: an export under way finishes its file.
platform::WorkQueue& readerExportQueue()
{
    static platform::WorkQueue* queue = new platform::WorkQueue(1);
    return *queue;
}

// Poppler reports each fault it meets in a damaged file, a hostile one
// hundreds of thousands of them each time it reads the broken object;
// printing them took most of the time of such a file's parse.
void readerQuietPoppler()
{
    // The static initialiser installs the silent handler once per process, even when two threads
    // arrive here together.
    static const bool quiet = [] {
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
        return true;
    }();
    Q_UNUSED(quiet);
}

QString readerFolderOfBase(bool isICloud)
{
    return isICloud ? CAppPaths::getIcloundPath() : ReaderDocument::applicationPath();
}

// Normalised page coordinates (0..1 across the page) of a point drawn on a
// page picture of the given size.
QPointF readerNormalised(const QPointF& p, const QSizeF& image)
{
    // The divisions need a picture with a real size, which readerAnnotationOf checks first. On a
    // 600 x 800 picture the point (300, 900) gives (0.5, 1.0), since 1.125 is clipped to the page
    // edge.
    return QPointF(qBound(0.0, p.x() / image.width(), 1.0), qBound(0.0, p.y() / image.height(), 1.0));
}

// One stroke as an annotation of a page of the given size in points; null
// for a stroke without points.
std::unique_ptr<Poppler::Annotation> readerAnnotationOf(const CDrawingStroke& stroke, const QSizeF& image,
                                                        const QSizeF& page)
{
    if (stroke.points.isEmpty() || image.isEmpty())
        return nullptr;
    Poppler::Annotation::Style style;
    // Transparency goes into the opacity alone: a stroke alpha of 0.5 with a colour alpha of 0.5
    // gives an opaque colour at opacity 0.25.
    QColor colour = stroke.color;
    colour.setAlphaF(1);
    style.setColor(colour);
    style.setOpacity(qBound<qreal>(0, stroke.alpha * stroke.color.alphaF(), 1));
    // From picture pixels to page points: a pen of 4 on a picture 1200 wide, for a page 600 points
    // wide, becomes 2.
    style.setWidth(stroke.width * page.width() / image.width());
    const QPointF a = readerNormalised(stroke.points.first(), image);
    const QPointF b = readerNormalised(stroke.points.last(), image);
    std::unique_ptr<Poppler::Annotation> out;
    switch (stroke.tool) {
    case CDrawingStroke::Line: {
        auto line = std::make_unique<Poppler::LineAnnotation>(Poppler::LineAnnotation::StraightLine);
        line->setLinePoints({a, b});
        out = std::move(line);
        break;
    }
    case CDrawingStroke::RectOutline:
    case CDrawingStroke::RectFilled:
    case CDrawingStroke::EllipseOutline:
    case CDrawingStroke::EllipseFilled: {
        auto geom = std::make_unique<Poppler::GeomAnnotation>();
        const bool ellipse =
            stroke.tool == CDrawingStroke::EllipseOutline || stroke.tool == CDrawingStroke::EllipseFilled;
        geom->setGeomType(ellipse ? Poppler::GeomAnnotation::InscribedCircle
                                  : Poppler::GeomAnnotation::InscribedSquare);
        if (stroke.tool == CDrawingStroke::RectFilled || stroke.tool == CDrawingStroke::EllipseFilled)
            geom->setGeomInnerColor(colour);
        // A shape dragged up or to the left has its last point before its first; normalising swaps
        // the edges so that width and height are not negative.
        geom->setBoundary(QRectF(a, b).normalized());
        out = std::move(geom);
        break;
    }
    // Tools without a case of their own are drawn as ink through all their points.
    default: {
        auto ink = std::make_unique<Poppler::InkAnnotation>();
        QVector<QPointF> path;
        for (const QPointF& p : stroke.points)
            path.append(readerNormalised(p, image));
        // A single tap has one point; repeating it gives the path a start and an end.
        if (path.size() == 1)
            path.append(path.first());
        ink->setInkPaths({path});
        out = std::move(ink);
        break;
    }
    }
    // The box the stroke covers, its pen included.
    qreal left = 1, top = 1, right = 0, bottom = 0;
    // The limits start inverted (left 1, right 0), so the first point, which lies within 0..1,
    // sets all four.
    for (const QPointF& p : stroke.points) {
        const QPointF n = readerNormalised(p, image);
        left = qMin(left, n.x());
        top = qMin(top, n.y());
        right = qMax(right, n.x());
        bottom = qMax(bottom, n.y());
    }
    QRectF box(QPointF(left, top), QPointF(right, bottom));
    const qreal pen = stroke.width / image.width();
    // The pen is a fraction of the page width, so the vertical margin is rescaled to the height. A
    // pen of 6 on a 600 x 800 picture gives 0.01 sideways and 0.0075 up and down, 6 pixels each
    // way.
    box.adjust(-pen, -pen * image.width() / image.height(), pen, pen * image.width() / image.height());
    // A rectangle or ellipse is drawn to fill its boundary, so it keeps the one set from its
    // corners; the others get the box, clipped to the page.
    if (out->subType() != Poppler::Annotation::AGeom)
        out->setBoundary(box & QRectF(0, 0, 1, 1));
    out->setStyle(style);
    return out;
}

} // namespace

QString ReaderDocument::GUID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString ReaderDocument::applicationPath()
{
    return CAppPaths::resolvedPath(platform::PlatformPaths::home());
}

QString ReaderDocument::applicationSupportPath()
{
    const QString path = platform::PlatformPaths::library() + QStringLiteral("/Application Support");
    // Created on each call if absent, so that a record can be written there on the first run.
    QDir().mkpath(path);
    return path;
}

QString ReaderDocument::documentsPath()
{
    return CAppPaths::resolvedPath(platform::PlatformPaths::documents());
}

QString ReaderDocument::relativeFilePath(const QString& fullPath, bool isICloud)
{
    if (fullPath.isNull())
        return {};
    const QString base = readerFolderOfBase(isICloud);
    if (base.isEmpty())
        return fullPath;
    // The separator after the base stays in the result, because fileURL joins the two parts
    // without adding one. With a base of "/home/u", "/home/u/Books/a.pdf" becomes "/Books/a.pdf".
    const qsizetype at = fullPath.indexOf(base);
    if (at < 0)
        return fullPath;
    QString out = fullPath;
    out.remove(at, base.size());
    return out;
}

// The folder is dropped and just the last extension is cut: "/x/Report.v2.pdf" gives
// "Report.v2.plist". Files of the same name in different folders therefore share one record, and
// readerRecordFits has to tell them apart. A leading dot is not taken for an extension.
QString ReaderDocument::archiveFilePath(const QString& fileName)
{
    if (fileName.isNull())
        return {};
    const QFileInfo info(fileName);
    QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return applicationSupportPath() + QLatin1Char('/') + name + QStringLiteral(".plist");
}

QDateTime ReaderDocument::referenceDate()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
}

std::shared_ptr<ReaderDocument> ReaderDocument::unarchiveFromFileName(const QString& path, const QString& password)
{
    if (path.isNull())
        return nullptr;
    // A record that cannot be read is kept aside; the document starts afresh.
    const QVariant root = CPropertyFile::readSettingsFromFullFile(archiveFilePath(path), QMetaType::QVariantMap);
    if (!root.isValid())
        return nullptr;
    const QVariantMap map = root.toMap();
    // Without these the record cannot be told apart from a damaged one.
    if (!map.contains(QStringLiteral("FileName")) || !map.contains(QStringLiteral("FileSize"))
        || !map.contains(QStringLiteral("PageCount")))
        return nullptr;
    auto doc = std::make_shared<ReaderDocument>();
    doc->m_Guid = map.value(QStringLiteral("FileGUID")).toString();
    if (doc->m_Guid.isEmpty())
        doc->m_Guid = GUID();
    doc->m_FileName = map.value(QStringLiteral("FileName")).toString();
    doc->m_FileDate = map.value(QStringLiteral("FileDate")).toDateTime();
    doc->m_PageCount = map.value(QStringLiteral("PageCount")).toInt();
    // A missing or unreadable number converts to 0, which is raised to the first page.
    doc->m_PageNumber = qMax(1, map.value(QStringLiteral("PageNumber")).toInt());
    for (const QVariant& page : map.value(QStringLiteral("Bookmarks")).toList())
        doc->m_Bookmarks.insert(page.toInt());
    doc->m_FileSize = map.value(QStringLiteral("FileSize")).toLongLong();
    doc->m_LastOpen = map.value(QStringLiteral("LastOpen")).toDateTime();
    doc->m_IsICloud = map.value(QStringLiteral("IsICloud")).toBool();
    // The password is not part of the record, so it has to come from the caller each time.
    if (!password.isNull())
        doc->m_Password = password;
    return doc;
}

namespace {
// Whether a stored record still describes the file at the path.
bool readerRecordFits(const ReaderDocument& stored, const QString& fullPath)
{
    const QFileInfo info(fullPath);
    // The path is compared as well as size and date because the record is found by file name
    // alone. When this fails, the callers make a new record, which is saved over the old one.
    return info.exists() && qint32(stored.fileSize()) == qint32(info.size())
        && stored.fileURL().toLocalFile() == fullPath
        && stored.fileDate().toMSecsSinceEpoch() == info.lastModified().toMSecsSinceEpoch();
}
} // namespace

std::shared_ptr<ReaderDocument> ReaderDocument::withDocumentFilePath(const QString& fullPath, const QString& password)
{
    std::shared_ptr<ReaderDocument> stored = unarchiveFromFileName(fullPath, password);
    if (stored && readerRecordFits(*stored, fullPath)) {
        // The file must still open with the password given now.
        if (openPdf(fullPath, stored->m_Password))
            return stored;
        return nullptr;
    }
    return initWithFilePath(fullPath, password);
}

// For a caller that has already opened the file: the given document supplies the page count, so
// the file is not parsed a second time.
std::shared_ptr<ReaderDocument> ReaderDocument::withOpenedPdf(const QString& fullPath, const QString& password,
                                                              const Poppler::Document& pdf)
{
    std::shared_ptr<ReaderDocument> stored = unarchiveFromFileName(fullPath, password);
    if (stored && readerRecordFits(*stored, fullPath))
        return stored;
    return newRecord(fullPath, password, pdf.numPages());
}

bool ReaderDocument::isPDF(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The signature must be the first four bytes. A file that cannot be opened or is shorter also
    // answers false, which openPdf reports as NotPdf.
    return file.read(4) == "%PDF";
}

std::unique_ptr<Poppler::Document> ReaderDocument::openPdf(const QString& path, const QString& password,
                                                          OpenState* state)
{
    auto answer = [state](OpenState s) {
        if (state)
            *state = s;
    };
    if (!isPDF(path)) {
        answer(OpenState::NotPdf);
        return nullptr;
    }
    readerQuietPoppler();
    if (const auto& parsing = parsingForTests())
        parsing(path);
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
    if (!doc) {
        answer(OpenState::Damaged);
        return nullptr;
    }
    if (doc->isLocked()) {
        // An empty password is tried first, so a file that opens without one never asks the user.
        doc->unlock(QByteArray(), QByteArray());
        if (doc->isLocked() && !password.isEmpty()) {
            // The same bytes are offered as owner and as user password. The limit counts UTF-8
            // bytes, not letters: 70 two-byte letters make 140 bytes, and the first 63 letters are
            // kept.
            const QByteArray utf8 = password.toUtf8().left(126);
            doc->unlock(utf8, utf8);
        }
        if (doc->isLocked()) {
            answer(OpenState::NeedsPassword);
            return nullptr;
        }
    }
    if (doc->numPages() < 1) {
        answer(OpenState::Damaged);
        return nullptr;
    }
    answer(OpenState::Opened);
    return doc;
}

QList<QSizeF> ReaderDocument::pageSizes(const Poppler::Document& pdf)
{
    QList<QSizeF> sizes;
    const int pages = pdf.numPages();
    sizes.reserve(qMax(0, pages));
    for (int i = 0; i < pages; ++i) {
        const std::unique_ptr<Poppler::Page> page = pdf.page(i);
        // A page that cannot be read still takes a place, so that entry i stays the size of page i
        // + 1.
        sizes.append(page ? page->pageSizeF() : QSizeF());
    }
    return sizes;
}

std::shared_ptr<ReaderDocument> ReaderDocument::initWithFilePath(const QString& fullPath, const QString& password,
                                                                 OpenState* state)
{
    std::unique_ptr<Poppler::Document> pdf = openPdf(fullPath, password, state);
    if (!pdf)
        return nullptr;
    return newRecord(fullPath, password, pdf->numPages());
}

// Makes the record of a file seen for the first time or changed since, and saves it at once,
// replacing a record of the same file name.
std::shared_ptr<ReaderDocument> ReaderDocument::newRecord(const QString& fullPath, const QString& password,
                                                          int pageCount)
{
    auto doc = std::make_shared<ReaderDocument>();
    const QString icloud = CAppPaths::getIcloundPath();
    // Without the emptiness check a missing iCloud folder would match, since every path starts
    // with an empty string. The flag is settled before relativeFilePath, which picks its base by
    // it.
    doc->m_IsICloud = !icloud.isEmpty() && fullPath.startsWith(icloud);
    doc->m_Guid = GUID();
    doc->m_Password = password;
    doc->m_PageNumber = 1;
    doc->m_FileName = relativeFilePath(fullPath, doc->m_IsICloud);
    doc->m_PageCount = pageCount;
    doc->m_LastOpen = referenceDate();
    const QFileInfo info(fullPath);
    doc->m_FileDate = info.lastModified();
    doc->m_FileSize = info.size();
    doc->saveReaderDocument();
    return doc;
}

QString ReaderDocument::fileName() const
{
    return QFileInfo(m_FileName).fileName();
}

QUrl ReaderDocument::fileURL() const
{
    // Without a base the URL is empty, so readerRecordFits turns the record down.
    const QString base = readerFolderOfBase(m_IsICloud);
    if (base.isEmpty())
        return {};
    return QUrl::fromLocalFile(base + m_FileName);
}

void ReaderDocument::setPageNumber(int page)
{
    // A page outside the document is ignored and the current one kept.
    if (page >= 1 && page <= m_PageCount)
        m_PageNumber = page;
}

// Returns whether the page is bookmarked afterwards. Erasing reports how many entries went, so
// zero means the page was not marked yet.
bool ReaderDocument::toggleBookmark(int page)
{
    if (m_Bookmarks.erase(page))
        return false;
    m_Bookmarks.insert(page);
    return true;
}

// The keys must match those unarchiveFromFileName reads; it refuses a record without FileName,
// FileSize or PageCount.
bool ReaderDocument::archiveWithFileName(const QString& fileName) const
{
    QVariantList marks;
    for (int page : m_Bookmarks)
        marks.append(page);
    QVariantMap map;
    map.insert(QStringLiteral("FileGUID"), m_Guid);
    map.insert(QStringLiteral("FileName"), m_FileName);
    map.insert(QStringLiteral("FileDate"), m_FileDate);
    map.insert(QStringLiteral("PageCount"), m_PageCount);
    map.insert(QStringLiteral("PageNumber"), m_PageNumber);
    map.insert(QStringLiteral("Bookmarks"), marks);
    map.insert(QStringLiteral("FileSize"), m_FileSize);
    map.insert(QStringLiteral("LastOpen"), m_LastOpen);
    map.insert(QStringLiteral("IsICloud"), m_IsICloud);
    return platform::PropertyList::writeFile(map, archiveFilePath(fileName));
}

bool ReaderDocument::saveReaderDocument() const
{
    return archiveWithFileName(fileName());
}

void ReaderDocument::addOnePage(int page, const ReaderPageStrokes& annotations)
{
    // Returning before the map is touched keeps an empty page from creating an entry, so an empty
    // map still means there is nothing to save.
    if (annotations.strokes.isEmpty())
        return;
    ReaderPageStrokes& kept = m_Annotations[page];
    if (kept.imageSize.isEmpty())
        kept.imageSize = annotations.imageSize;
    // Strokes drawn on a picture of another size are scaled onto the first.
    const qreal sx = kept.imageSize.width() / qMax<qreal>(1, annotations.imageSize.width());
    // If the first picture was 600 x 800 and this one is 1200 x 1600, both factors are 0.5: the
    // point (400, 200) moves to (200, 100) and a pen of 10 becomes 5. The lower bound of 1
    // prevents a division by zero.
    const qreal sy = kept.imageSize.height() / qMax<qreal>(1, annotations.imageSize.height());
    for (CDrawingStroke stroke : annotations.strokes) {
        for (QPointF& p : stroke.points)
            p = QPointF(p.x() * sx, p.y() * sy);
        stroke.width *= sx;
        kept.strokes.append(stroke);
    }
}

const ReaderPageStrokes* ReaderDocument::onePageAnnotations(int page) const
{
    auto it = m_Annotations.constFind(page);
    // The pointer leads into m_Annotations, so it should not be held across a later addOnePage.
    return it == m_Annotations.constEnd() ? nullptr : &*it;
}

// Until the final rename all work goes to a temporary file, so a failure on the way leaves the
// original as it was. No annotations counts as success, with nothing written.
bool ReaderDocument::writeAnnotations(const QString& path, const QString& password,
                                      const QMap<int, ReaderPageStrokes>& annotations, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (annotations.isEmpty())
        return true;
    std::unique_ptr<Poppler::Document> pdf = openPdf(path, password);
    if (!pdf)
        return fail(QStringLiteral("cannot open the document"));
    const int pages = pdf->numPages();
    for (auto it = annotations.constBegin(); it != annotations.constEnd(); ++it) {
        if (it.key() < 1 || it.key() > pages)
            continue;
        // The map counts pages from 1, Poppler from 0.
        std::unique_ptr<Poppler::Page> page = pdf->page(it.key() - 1);
        if (!page)
            return fail(QStringLiteral("cannot read page %1").arg(it.key()));
        for (const CDrawingStroke& stroke : it->strokes)
            if (std::unique_ptr<Poppler::Annotation> ann = readerAnnotationOf(stroke, it->imageSize, page->pageSizeF()))
                page->addAnnotation(ann.get());
    }
    const QFileInfo original(path);
    // The temporary file lies in the document's own folder because a rename cannot cross file
    // systems.
    QTemporaryFile written(platform::PartialFile::templateIn(original.absolutePath(), platform::PartialFile::Kind::Pdf));
    if (!written.open())
        return fail(QStringLiteral("cannot write beside the document"));
    std::unique_ptr<Poppler::PDFConverter> converter = pdf->pdfConverter();
    // Without this option the converter would write the document without the added annotations.
    converter->setPDFOptions(Poppler::PDFConverter::WithChanges);
    converter->setOutputDevice(&written);
    // Flushing here brings out a write error, such as a full disk, while the original is still in
    // place.
    if (!converter->convert() || !written.flush())
        return fail(QStringLiteral("cannot write the document"));
    written.close();
    if (const auto& check = writtenCheckForTests())
        check(written.fileName());
    // The result must open with the same password and have the same number of pages before it may
    // replace the original.
    std::unique_ptr<Poppler::Document> again = openPdf(written.fileName(), password);
    if (!again || again->numPages() != pages)
        return fail(QStringLiteral("the written document does not read back"));
    // A temporary file is created for its owner alone; it takes over the original's permissions
    // before it appears under that name.
    written.setPermissions(QFile::permissions(path));
    if (std::rename(QFile::encodeName(written.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QStringLiteral("cannot replace the document"));
    // The file now lives under the document's path, so there is nothing left to delete under the
    // temporary name. On the failure paths above, auto-removal clears the partial file away.
    written.setAutoRemove(false);
    return true;
}

std::function<void(const QString&)>& ReaderDocument::parsingForTests()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// Runs between writing and reading back, so a test can inspect or alter the new file before it is
// checked.
std::function<void(const QString&)>& ReaderDocument::writtenCheckForTests()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

void ReaderDocument::saveAnnotationsToDoc(std::function<void(bool, const QString&)> done)
{
    // With nothing drawn no export is queued, and done is not called.
    if (m_Annotations.isEmpty())
        return;
    // The worker gets copies and does not touch this object, which may change or be destroyed
    // while the export runs.
    const QString path = filePath();
    const QString password = m_Password;
    const QMap<int, ReaderPageStrokes> strokes = m_Annotations;
    readerExportQueue().start([path, password, strokes, done = std::move(done)] {
        QString error;
        const bool ok = writeAnnotations(path, password, strokes, &error);
        // The callback goes back to the main thread, so it need not be prepared to run on the
        // worker.
        if (done)
            platform::MainThread::post([done, ok, error] { done(ok, error); });
    });
}
