/*
 * Opens a PDF by asking ModuleLoader for the module's entry function and taking ownership of the
 * object it returns; null passes through.
 */
#include "platform/core/PdfPages.h"

#include "platform/core/ModuleLoader.h"

namespace platform {

std::unique_ptr<PdfPages> PdfPages::open(const QString& path, QString* error)
{
    using Open = PdfPages* (*)(const QString&, QString*);
    auto load = reinterpret_cast<Open>(ModuleLoader::entry(QStringLiteral("pdf"), "tarnvel_pdf_open", error));
    if (!load)
        return nullptr;
    return std::unique_ptr<PdfPages>(load(path, error));
}

} // namespace platform
