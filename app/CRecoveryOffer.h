#pragma once
#include "editor/text/CTextRecovery.h"
#include "foundation/ui/CNotifyDelegate.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace platform {
class AlertController;
}

// Offers the texts an earlier run kept because it could not save them, one
// question each: Open writes the text to a new file beside its own (or in
// fallbackFolder when that folder is gone) and opens it; Discard lets it go;
// Later keeps it for the next start.
class CRecoveryOffer : public QObject, public CNotifyDelegate {
public:
    CRecoveryOffer(QString fallbackFolder, std::function<void(const QString& path)> open, QObject* parent = nullptr);
    // Asks about the first copy kept; the others follow its answer.
    void start();

    void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) override;

private:
    void offerNext();

    QString m_Fallback;
    std::function<void(const QString&)> m_Open;
    QList<CTextRecovery::Entry> m_Entries;
    QPointer<platform::AlertController> m_Question;
};
