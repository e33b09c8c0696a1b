/*
 * Passes a file's local path to a share sheet and keeps a guarded pointer to that sheet, so a new
 * request can cancel one still up.
 */
#include "platform/widgets/DocumentInteractionController.h"

namespace platform {

DocumentInteractionController::DocumentInteractionController(const QUrl& url, QObject* parent)
    : QObject(parent), m_Url(url)
{
}

ShareSheet* DocumentInteractionController::presentOpenInMenu(QWidget* inView, const ShareSheet::Texts& texts,
                                                             ShareSheet::Done done)
{
    if (m_Sheet)
        m_Sheet->cancel();
    // toLocalFile is empty for a URL that is not a local file.
    m_Sheet = ShareSheet::show(nullptr, {QString(), QImage(), m_Url.toLocalFile()}, texts, inView, std::move(done));
    return m_Sheet;
}

} // namespace platform
