#include "editor/screens/CDocumentStoreAlerts.h"

#include "editor/screens/CTextEditController.h"
#include "editor/text/CCodeDocument.h"
#include "foundation/engine/CAppPaths.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CNotify.h"
#include "platform/widgets/AlertController.h"

#include <QFileInfo>

#include <utility>

namespace {
// A document as its tab names it: the scratch tab by its title, not by the
// file behind it.
QString nameOf(const CCodeDocument* document)
{
    return CTextEditController::titleForPath(document->fullPath());
}

// The scratch file lives in a folder of the app's own, which the file
// manager does not show: its copy goes among the user's scripts, named
// after the tab.
struct CopyPlace {
    QString folder;
    QString name;
};
CopyPlace copyPlaceOf(const CCodeDocument* document)
{
    if (document->fullPath() != CTextEditController::getAutoSaveScriptFullPath())
        return {};
    return {CAppPaths::getSaveGroupPath(QStringLiteral("script")), nameOf(document) + QStringLiteral(".py")};
}
} // namespace

CDocumentStoreAlerts::CDocumentStoreAlerts(CDocumentStore* store, QObject* parent) : QObject(parent), m_Store(store)
{
    QPointer<CDocumentStoreAlerts> self(this);
    store->setEncodingQuestion([self](CCodeDocument* document) {
        if (self)
            self->askEncodingChange(document);
    });
}

void CDocumentStoreAlerts::askEncodingChange(CCodeDocument* document)
{
    m_EncodingDocument = document;
    m_EncodingAlert = CNotify::notifyWithSureOrCancel(
        CLanguageManager::getGlobalValueByKey(QStringLiteral("encodingCannotHold"))
            .arg(nameOf(document)),
        this);
}

void CDocumentStoreAlerts::showLoadFailure(CCodeDocument* document, CDocumentStore::ReadError error)
{
    CNotify::notifyWithOk(CDocumentStore::loadFailureText(document->fullPath(), error), nullptr);
}

void CDocumentStoreAlerts::showSaveFailure(CCodeDocument* document)
{
    CNotify::notifyWithOk(CLanguageManager::getGlobalValueByKey(QStringLiteral("saveFailed")) + QStringLiteral("\n")
                              + nameOf(document),
                          nullptr);
}

void CDocumentStoreAlerts::askOverwrite(CCodeDocument* document)
{
    m_OverwriteDocument = document;
    m_OverwriteAlert = CNotify::notifyWithChoices(
        CLanguageManager::getGlobalValueByKey(QStringLiteral("fileChangedElsewhere")).arg(nameOf(document)),
        {QStringLiteral("takeFileVersion"), QStringLiteral("keepMyVersion"), QStringLiteral("saveMineAsCopy")}, this);
}

bool CDocumentStoreAlerts::tellStillOpening(CCodeDocument* document)
{
    if (!document || !m_Store || !m_Store->isLoading(document))
        return false;
    showStillOpening(document);
    return true;
}

void CDocumentStoreAlerts::showStillOpening(CCodeDocument* document)
{
    CNotify::notifyWithOk(
        CLanguageManager::getGlobalValueByKey(QStringLiteral("fileStillOpening")).arg(nameOf(document)), nullptr);
}

platform::AlertController* CDocumentStoreAlerts::overwriteQuestion() const
{
    return m_OverwriteAlert;
}

void CDocumentStoreAlerts::alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex)
{
    if (alert && alert == m_EncodingAlert) {
        m_EncodingAlert = nullptr;
        QPointer<CCodeDocument> document = std::exchange(m_EncodingDocument, nullptr);
        if (m_Store && document)
            m_Store->answerEncoding(document, clickedButtonAtIndex == 0);
        return;
    }
    if (alert != m_OverwriteAlert)
        return;
    m_OverwriteAlert = nullptr;
    QPointer<CCodeDocument> document = std::exchange(m_OverwriteDocument, nullptr);
    if (!m_Store || !document)
        return;
    const auto answer = clickedButtonAtIndex == 1   ? CDocumentStore::Answer::KeepMine
                        : clickedButtonAtIndex == 2 ? CDocumentStore::Answer::SaveCopy
                                                    : CDocumentStore::Answer::TakeFile;
    const CopyPlace place = copyPlaceOf(document);
    const QString copy = m_Store->answerOverwrite(document, answer, place.folder, place.name);
    if (answer != CDocumentStore::Answer::SaveCopy)
        return;
    if (copy.isEmpty()) {
        showSaveFailure(document);
        return;
    }
    const QFileInfo written(copy);
    // A copy away from its file says where it is, as the file manager names
    // the folder.
    const QString text =
        place.folder.isEmpty()
            ? CLanguageManager::getGlobalValueByKey(QStringLiteral("savedAsCopy")).arg(written.fileName())
            : CLanguageManager::getGlobalValueByKey(QStringLiteral("savedAsCopyIn"))
                  .arg(written.fileName(), CAppPaths::changeBaseRealPathToName(written.absolutePath()));
    CNotify::notifyWithOk(text, nullptr);
}
