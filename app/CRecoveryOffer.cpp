/*
 * Works through a list of kept texts read once at the start: offerNext asks about the first entry,
 * and alertAction takes it off, acts on the button and asks about the next, until none is left.
 * m_Question holds back a second question and tells which alert an answer belongs to.
 */
#include "app/CRecoveryOffer.h"

#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CNotify.h"

#include <QFileInfo>

CRecoveryOffer::CRecoveryOffer(QString fallbackFolder, std::function<void(const QString&)> open, QObject* parent)
    : QObject(parent), m_Fallback(std::move(fallbackFolder)), m_Open(std::move(open))
{
}

void CRecoveryOffer::start()
{
    m_Entries = CTextRecovery::entries();
    offerNext();
}

void CRecoveryOffer::offerNext()
{
    if (m_Entries.isEmpty() || m_Question)
        return;
    const CTextRecovery::Entry& entry = m_Entries.first();
    m_Question = CNotify::notifyWithChoices(
        CLanguageManager::getGlobalValueByKey(QStringLiteral("recoveredText"))
            .arg(QFileInfo(entry.path).fileName(), QFileInfo(CTextRecovery::restoreName(entry, m_Fallback)).fileName()),
        {QStringLiteral("open"), QStringLiteral("quit"), QStringLiteral("later")}, this, 2);
}

void CRecoveryOffer::alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex)
{
    if (alert != m_Question || m_Entries.isEmpty())
        return;
    // Cleared first, as offerNext asks nothing while a question is set.
    m_Question = nullptr;
    const CTextRecovery::Entry entry = m_Entries.takeFirst();
    // The index follows the order of the titles in offerNext; 2 (later) matches neither branch, so
    // that copy is left alone.
    if (clickedButtonAtIndex == 0) {
        const QString path = CTextRecovery::restore(entry, m_Fallback);
        if (path.isEmpty())
            CNotify::notifyWithOk(CLanguageManager::getGlobalValueByKey(QStringLiteral("saveFailed")), nullptr);
        else if (m_Open)
            m_Open(path);
    } else if (clickedButtonAtIndex == 1) {
        CTextRecovery::discard(entry);
    }
    offerNext();
}
