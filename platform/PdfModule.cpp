// The entry point of the PDF module (libtarnvel_pdf.so): poppler, loaded by
// the first PDF shown outside the readers.
#include "platform/pdf/PopplerPdfPages.h"

extern "C" __attribute__((visibility("default"))) platform::PdfPages* tarnvel_pdf_open(const QString& path,
                                                                                        QString* error)
{
    return platform::PopplerPdfPages::load(path, error);
}
