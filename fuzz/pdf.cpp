// PDF files, opened as the reader opens them (unlocked with no password,
// then with one), their pages' sizes and links read, and drawn as its
// thumbnails and pages are: the first page, the last, and a clip of the
// first.
#include "fuzz/FuzzEngineGui.h"
#include "readers/engine/ReaderDocument.h"
#include "readers/engine/ReaderThumbCache.h"

#include <poppler-qt6.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::startEngineGui();
    // Poppler's complaints about broken files are expected.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzsupport::folder() + QStringLiteral("/document.pdf");
    if (!fuzzsupport::writeFile(path, QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size))))
        fuzzsupport::fail("the input cannot be written to a file");
    const QString password = QStringLiteral("secret");
    ReaderDocument::OpenState state = ReaderDocument::OpenState::NotPdf;
    const std::unique_ptr<Poppler::Document> pdf = ReaderDocument::openPdf(path, password, &state);
    if ((pdf != nullptr) != (state == ReaderDocument::OpenState::Opened))
        fuzzsupport::fail("a document opens with a failure, or fails as opened");
    if (!pdf)
        return 0;
    const int pages = pdf->numPages();
    if (pages < 1)
        fuzzsupport::fail("an opened document has no page");
    if (ReaderDocument::pageSizes(*pdf).size() != pages)
        fuzzsupport::fail("not one size for each page");
    ReaderRenderQueue::pageLinks(*pdf, 1);
    ReaderRenderQueue::pageLinks(*pdf, pages);
    if (!ReaderRenderQueue::pageLinks(*pdf, pages + 1).isEmpty())
        fuzzsupport::fail("a page past the end has links");
    const QSize thumb(96, 128);
    ReaderRenderQueue::renderPage(path, password, 1, thumb);
    ReaderRenderQueue::renderPage(path, password, 1, QSize(400, 400), QRect(100, 100, 50, 50));
    if (pages > 1)
        ReaderRenderQueue::renderPage(path, password, pages, thumb);
    // A page past the end draws nothing.
    if (!ReaderRenderQueue::renderPage(path, password, pages + 1, thumb).isNull())
        fuzzsupport::fail("a page past the end is drawn");
    return 0;
}
