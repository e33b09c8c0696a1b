/*
 * Opens a PDF with poppler and serves page sizes and page pictures by index from 0. load() turns
 * unusable files away before it constructs an object, so the constructor can count on an unlocked
 * document with pages. The sizes are read once, and the page count and range checks rest on that
 * list.
 */
#include "platform/pdf/PopplerPdfPages.h"

#include <poppler-qt6.h>

namespace platform {

PopplerPdfPages* PopplerPdfPages::load(const QString& path, QString* error)
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    // The null test must come first, as the others call into the document.
    const char* why = !document ? "not a readable PDF"
        : document->isLocked()  ? "the PDF is locked"
        : document->numPages() <= 0 ? "the PDF has no page"
                                    : nullptr;
    if (why) {
        if (error)
            *error = QLatin1String(why);
        return nullptr;
    }
    return new PopplerPdfPages(std::move(document));
}

PopplerPdfPages::PopplerPdfPages(std::unique_ptr<Poppler::Document> document) : m_Document(std::move(document))
{
    m_Document->setRenderHint(Poppler::Document::Antialiasing);
    m_Document->setRenderHint(Poppler::Document::TextAntialiasing);
    for (int i = 0; i < m_Document->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page(m_Document->page(i));
        // A page that cannot be opened still gets an entry, so that list positions stay page
        // numbers.
        m_PageSizes.append(page ? page->pageSizeF() : QSizeF(595, 842));
    }
}

PopplerPdfPages::~PopplerPdfPages() = default;

int PopplerPdfPages::pageCount() const
{
    return int(m_PageSizes.size());
}

QSizeF PopplerPdfPages::pageSize(int index) const
{
    return index >= 0 && index < pageCount() ? m_PageSizes[index] : QSizeF();
}

QImage PopplerPdfPages::render(int index, double dpi) const
{
    if (index < 0 || index >= pageCount())
        return {};
    std::unique_ptr<Poppler::Page> page(m_Document->page(index));
    // Sizes are in points, 72 to the inch: a page 595 points wide gives about 1190 pixels at 144
    // dpi.
    return page ? page->renderToImage(dpi, dpi) : QImage();
}

} // namespace platform
