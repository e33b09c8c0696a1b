#include "editor/text/OCPDFGenerator.h"

#include "editor/text/CAttributedText.h"
#include "platform/core/AtomicFile.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

namespace {
constexpr qreal kPageWidth = 595;
constexpr qreal kPageHeight = 842;
constexpr qreal kMargin = 20;
} // namespace

QString OCPDFGenerator::generatePDFFromAttributedString(const CAttributedText& text, const QString& fullpath)
{
    if (fullpath.isEmpty())
        return QString();
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // One device unit is one point.
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(kPageWidth, kPageHeight), QPageSize::Point),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        writer.setCreator(QStringLiteral("Tarnvel"));

        std::unique_ptr<QTextDocument> document = text.toDocument();
        document->documentLayout()->setPaintDevice(&writer);
        document->setDocumentMargin(0);
        const QSizeF body(kPageWidth - 2 * kMargin, kPageHeight - 2 * kMargin);
        // A page height makes the layout move a line that would cross a page
        // end to the next page, so each page starts where the last one ended.
        document->setPageSize(body);
        const int pages = qMax(1, document->pageCount());

        QPainter painter;
        if (!painter.begin(&writer))
            return QString();
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, Qt::black);
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            painter.save();
            const QRectF clip(0, page * body.height(), body.width(), body.height());
            painter.translate(kMargin, kMargin - clip.top());
            painter.setClipRect(clip);
            // Lines are drawn when they meet the context's clip; kept off the
            // page edges so a line that touches an edge is drawn on one page.
            context.clip = clip.adjusted(0, 0.5, 0, -0.5);
            document->documentLayout()->draw(&painter, context);
            painter.restore();
        }
        painter.end();
    }
    // Another file of that name is kept: the PDF takes the first free name
    // beside it ("a.pdf", "a 2.pdf", ...).
    const QFileInfo target(fullpath);
    const QString written = platform::AtomicFile::writeNewNamed(
        target.absolutePath(), target.fileName(),
        [](const QString& base, int n) { return n == 1 ? base : QStringLiteral("%1 %2").arg(base).arg(n); }, bytes);
    return written.isEmpty() ? QString() : written;
}

QVariant txtToPdfThreadFunc(CThreadForDoThings&, const QVariant& parameters, const QString&)
{
    const QVariantList list = parameters.toList();
    if (list.size() < 2 || !list.at(0).canConvert<CAttributedText>())
        return {};
    const QString path = OCPDFGenerator::generatePDFFromAttributedString(list.at(0).value<CAttributedText>(),
                                                                        list.at(1).toString());
    if (path.isNull())
        return {};
    return path;
}
