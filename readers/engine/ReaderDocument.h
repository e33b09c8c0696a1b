#pragma once
#include "media/engine/CDrawingStroke.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <set>

namespace Poppler {
class Document;
}

// The strokes drawn on one page, in the pixels of the page picture they were
// drawn on (imageSize), so they map onto the page at any size.
struct ReaderPageStrokes {
    QSizeF imageSize;
    QList<CDrawingStroke> strokes;
};

// The reading record of one PDF: where it is, its page count, the page shown
// last, the bookmarks and the identifier its thumbnails are cached under.
// Stored as a binary property list per file name in Library/Application
// Support; found again while the file keeps its path, size and modification
// time. Strokes drawn during a visit live in memory until
// saveAnnotationsToDoc burns them into the file. Main thread only, except
// the export, which works on a copy.
class ReaderDocument {
public:
    static QString GUID();
    // The home folder (realpath), Library/Application Support (created) and
    // the Documents folder (realpath).
    static QString applicationPath();
    static QString applicationSupportPath();
    static QString documentsPath();
    // The full path without the first occurrence of its base folder; the
    // whole path when it lies outside; null for null.
    static QString relativeFilePath(const QString& fullPath, bool isICloud);
    // The record file of a PDF's file name: its extension becomes "plist".
    static QString archiveFilePath(const QString& fileName);
    // The stored record of the path's file name; null when none can be read.
    static std::shared_ptr<ReaderDocument> unarchiveFromFileName(const QString& path, const QString& password);
    // The stored record when it still describes the file, else a new one;
    // null when the file is no PDF or cannot be opened with the password.
    static std::shared_ptr<ReaderDocument> withDocumentFilePath(const QString& fullPath, const QString& password);
    // The first four bytes are "%PDF".
    static bool isPDF(const QString& path);

    // How a file opens.
    enum class OpenState { Opened, NeedsPassword, Damaged, NotPdf };
    // Opens the PDF, unlocking it with the empty password and then the given
    // one (its UTF-8 form, at most 126 bytes); null unless Opened.
    static std::unique_ptr<Poppler::Document> openPdf(const QString& path, const QString& password,
                                                      OpenState* state = nullptr);

    // The size in points of every page of an opened document (empty for a
    // page that cannot be read).
    static QList<QSizeF> pageSizes(const Poppler::Document& pdf);

    // The record of a file opened already with openPdf (on a worker): the
    // stored one when it still describes the file, else a new one.
    static std::shared_ptr<ReaderDocument> withOpenedPdf(const QString& fullPath, const QString& password,
                                                         const Poppler::Document& pdf);

    // A new record of the file; null as for withDocumentFilePath.
    static std::shared_ptr<ReaderDocument> initWithFilePath(const QString& fullPath, const QString& password,
                                                            OpenState* state = nullptr);

    QString fileName() const; // the last component of the relative path
    QString relativePath() const { return m_FileName; }
    // The base folder with the relative path; empty without a base folder.
    QUrl fileURL() const;
    QString filePath() const { return fileURL().toLocalFile(); }
    QString guid() const { return m_Guid; }
    QDateTime fileDate() const { return m_FileDate; }
    qint64 fileSize() const { return m_FileSize; }
    int pageCount() const { return m_PageCount; }
    int pageNumber() const { return m_PageNumber; }
    void setPageNumber(int page);
    const std::set<int>& bookmarks() const { return m_Bookmarks; }
    bool isBookmarked(int page) const { return m_Bookmarks.count(page) > 0; }
    // Adds the page's bookmark, or takes it away when there; answers the new state.
    bool toggleBookmark(int page);
    QDateTime lastOpen() const { return m_LastOpen; }
    void setLastOpen(const QDateTime& date) { m_LastOpen = date; }
    QString password() const { return m_Password; }
    bool isICloud() const { return m_IsICloud; }

    bool archiveWithFileName(const QString& fileName) const;
    bool saveReaderDocument() const;

    // Strokes drawn during this visit, by page.
    void addOnePage(int page, const ReaderPageStrokes& annotations);
    const ReaderPageStrokes* onePageAnnotations(int page) const;
    bool hasAnnotations() const { return !m_Annotations.isEmpty(); }

    // Burns the strokes into the file as annotations (ink for the pen, line,
    // square and circle for the shapes) through a temporary file beside it
    // that must open with the same page count before it replaces the
    // original; on any failure the original is left as it was. Answers
    // whether the file was replaced (true too when there was nothing to do).
    // Works on its arguments only, so it may run on a worker.
    static bool writeAnnotations(const QString& path, const QString& password,
                                 const QMap<int, ReaderPageStrokes>& annotations, QString* error = nullptr);
    // Runs writeAnnotations for this record's strokes on a worker, one export
    // at a time; done (optional) gets the outcome on the main thread. Nothing
    // happens without strokes.
    void saveAnnotationsToDoc(std::function<void(bool ok, const QString& error)> done = {});
    const QMap<int, ReaderPageStrokes>& annotations() const { return m_Annotations; }

    // Tests: called with the path each time openPdf parses a file (on the
    // thread that opens it).
    static std::function<void(const QString& path)>& parsingForTests();
    // Tests: called with the written temporary file before it is checked.
    static std::function<void(const QString& writtenPath)>& writtenCheckForTests();

    // The reference date of a new record's last-open time.
    static QDateTime referenceDate();

private:
    // A new record of the file, saved, for a document of that many pages.
    static std::shared_ptr<ReaderDocument> newRecord(const QString& fullPath, const QString& password, int pageCount);

    QString m_Guid;
    QDateTime m_FileDate;
    QDateTime m_LastOpen;
    qint64 m_FileSize = 0;
    int m_PageCount = 0;
    int m_PageNumber = 1;
    std::set<int> m_Bookmarks;
    QString m_FileName;
    QString m_Password;
    QMap<int, ReaderPageStrokes> m_Annotations;
    bool m_IsICloud = false;
};
