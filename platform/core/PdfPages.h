#pragma once
#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>

namespace platform {

// The pages of a PDF, drawn on request. The drawing library lives in the
// PDF module (libtarnvel_pdf.so), loaded by the first open().
class PdfPages {
public:
    virtual ~PdfPages() = default;
    virtual int pageCount() const = 0;
    // In points; a page that cannot be read has the size of an A4 page.
    virtual QSizeF pageSize(int index) const = 0;
    // The page drawn at `dpi` (anti-aliased); null when it cannot be drawn.
    virtual QImage render(int index, double dpi) const = 0;

    // The document at `path`; null when it is no readable PDF, is locked, has
    // no page or the module cannot be loaded (`error`, when given, says which).
    static std::unique_ptr<PdfPages> open(const QString& path, QString* error = nullptr);
};

} // namespace platform
