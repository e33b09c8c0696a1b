#pragma once
#include "platform/core/PdfPages.h"

#include <QList>

namespace Poppler {
class Document;
}

namespace platform {

// PdfPages on poppler (in the PDF module).
class PopplerPdfPages : public PdfPages {
public:
    // Null when the file is no readable PDF, is locked or has no page.
    static PopplerPdfPages* load(const QString& path, QString* error);
    ~PopplerPdfPages() override;

    int pageCount() const override;
    QSizeF pageSize(int index) const override;
    QImage render(int index, double dpi) const override;

private:
    explicit PopplerPdfPages(std::unique_ptr<Poppler::Document> document);

    std::unique_ptr<Poppler::Document> m_Document;
    QList<QSizeF> m_PageSizes;
};

} // namespace platform
