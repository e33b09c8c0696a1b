#pragma once
#include "platform/widgets/ShareSheet.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

class QWidget;

namespace platform {

// Offers a file to other applications: its "open in" menu is the share
// sheet for the file.
class DocumentInteractionController : public QObject {
    Q_OBJECT
public:
    explicit DocumentInteractionController(const QUrl& url, QObject* parent = nullptr);

    QUrl url() const { return m_Url; }
    void setUrl(const QUrl& url) { m_Url = url; }

    // Shows the sheet for the file over the screen of `inView`, pointing at
    // it; a sheet of this object still up closes first.
    ShareSheet* presentOpenInMenu(QWidget* inView, const ShareSheet::Texts& texts, ShareSheet::Done done = {});
    // The sheet last shown, while it exists.
    ShareSheet* sheet() const { return m_Sheet; }

private:
    QUrl m_Url;
    QPointer<ShareSheet> m_Sheet;
};

} // namespace platform
