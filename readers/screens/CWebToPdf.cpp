/*
 * Prints a page into a temporary file, then renames that file over the destination once the engine
 * reports success. The call returns before the PDF exists; the result arrives later through the
 * page's signal and is handed to done. The page has to live until then, since the connection ends
 * with it.
 */
#include "readers/screens/CWebToPdf.h"

#include "platform/core/PartialFile.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QWebEnginePage>

#include <cstdio>

void CWebToPdf::webToPdf(QWebEnginePage* page, const QString& fullPath, const QMarginsF& edgeInsert,
                         const QSizeF& size, std::function<void(bool)> done)
{
    if (!page || fullPath.isEmpty()) {
        if (done)
            done(false);
        return;
    }
    const QFileInfo target(fullPath);
    // In the destination's own folder, so the later rename stays within one file system; a rename
    // across file systems would fail.
    const QString partPath = platform::PartialFile::pathIn(target.absolutePath(), platform::PartialFile::Kind::Pdf);
    const QPageLayout layout(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch),
                             QPageLayout::Portrait, edgeInsert, QPageLayout::Point);
    // The handler has to disconnect itself, but its connection exists only after connect returns,
    // so both share this holder.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        page, &QWebEnginePage::pdfPrintingFinished, page,
        [connection, partPath, fullPath, done](const QString& filePath, bool success) {
            // The signal belongs to the page, so the end of another print of the same page arrives
            // here too; the path tells which one is ours.
            if (filePath != partPath)
                return;
            QObject::disconnect(*connection);
            // An empty file counts as a failure even when the engine reports success.
            bool ok = success && QFileInfo(partPath).size() > 0;
            // Replaces a file of that name in one step.
            if (ok)
                ok = std::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(fullPath).constData()) == 0;
            // Also reached when the rename failed, so no partial file stays behind.
            if (!ok)
                QFile::remove(partPath);
            if (done)
                done(ok);
        });
    page->printToPdf(partPath, layout);
}

void CWebToPdf::webToPdfNormal(QWebEnginePage* page, const QString& fullPath, std::function<void(bool)> done)
{
    // QMarginsF takes left, top, right, bottom.
    webToPdf(page, fullPath, QMarginsF(5, 10, 5, 10), QSizeF(595, 842), std::move(done));
}

QString CWebToPdf::fileNameForTitle(const QString& title)
{
    QString name = title;
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("_");
    // Cut before the ending is added, so ".pdf" survives a long title; the result has at most 204
    // characters.
    return name.left(200) + QStringLiteral(".pdf");
}
