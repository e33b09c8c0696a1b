#include "editor/screens/CDocumentStoreAlerts.h"

#include "editor/screens/CTextEditController.h"
#include "editor/text/CCodeDocument.h"
#include "foundation/engine/CAppPaths.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CNotify.h"
#include "platform/core/MainThread.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Window.h"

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
    const QObject* alert = m_EncodingAlert.data();
    m_AskedEncodingAlert = alert;
    if (alert)
        connect(alert, &QObject::destroyed, this, [this, alert] { encodingAlertGone(alert); });
}

// As overwriteAlertGone, for the encoding question.
void CDocumentStoreAlerts::encodingAlertGone(const QObject* alert)
{
    if (alert != m_AskedEncodingAlert)
        return;
    m_AskedEncodingAlert = nullptr;
    QPointer<CCodeDocument> document = m_EncodingDocument;
    askAgainOverShownScreen([self = QPointer<CDocumentStoreAlerts>(this), document] {
        if (self && document && self->m_Store && !self->m_AskedEncodingAlert && self->m_EncodingDocument == document
            && CDocumentStore::following(document) == self->m_Store)
            self->askEncodingChange(document);
    });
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
    const QObject* alert = m_OverwriteAlert.data();
    m_AskedAlert = alert;
    if (alert)
        connect(alert, &QObject::destroyed, this, [this, alert] { overwriteAlertGone(alert); });
}

// The alert went unanswered with the screen it was shown over: the store
// still waits for the answer, so the question comes again, once the screens
// have settled, over the one shown then (unless its document is no longer
// this store's).
void CDocumentStoreAlerts::overwriteAlertGone(const QObject* alert)
{
    if (alert != m_AskedAlert)
        return; // answered, or another one asked since
    m_AskedAlert = nullptr;
    QPointer<CCodeDocument> document = m_OverwriteDocument;
    askAgainOverShownScreen([self = QPointer<CDocumentStoreAlerts>(this), document] {
        if (self && document && self->m_Store && !self->m_AskedAlert && self->m_OverwriteDocument == document
            && CDocumentStore::following(document) == self->m_Store)
            self->askOverwrite(document);
    });
}

void CDocumentStoreAlerts::askAgainOverShownScreen(std::function<void()> ask)
{
    platform::MainThread::after(this, 0, [ask = std::move(ask)] {
        platform::Window* window = platform::Window::keyWindow();
        if (!window)
            return;
        // After the screens' transitions that run or wait now.
        window->enqueueTransition([window = QPointer<platform::Window>(window), ask] {
            if (window)
                window->transitionEnded();
            ask();
        });
    });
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

bool CDocumentStoreAlerts::handOverQuestion(CCodeDocument* from, CDocumentStore* to, CCodeDocument* document)
{
    if (!m_Store || !from)
        return false;
    const bool overwrite = m_OverwriteAlert && m_OverwriteDocument == from
        && m_Store->handOverQuestion(CDocumentStore::Question::Overwrite, from, to, document);
    const bool encoding = m_EncodingAlert && m_EncodingDocument == from
        && m_Store->handOverQuestion(CDocumentStore::Question::Encoding, from, to, document);
    if (!overwrite && !encoding)
        return false;
    m_Store = to;
    // A question `to` did not take stays with the store it was asked in.
    if (overwrite) {
        m_OverwriteDocument = document;
    } else {
        m_OverwriteAlert = nullptr;
        m_OverwriteDocument = nullptr;
        m_AskedAlert = nullptr;
    }
    if (encoding) {
        m_EncodingDocument = document;
    } else {
        m_EncodingAlert = nullptr;
        m_EncodingDocument = nullptr;
        m_AskedEncodingAlert = nullptr;
    }
    // It lives while the store it answers to does, or until its answers.
    setParent(to);
    m_HandedOver = true;
    return true;
}

void CDocumentStoreAlerts::goneWhenAnswered()
{
    if (m_HandedOver && !m_OverwriteDocument && !m_EncodingDocument)
        deleteLater(); // its last answer, and the notices after it
}

void CDocumentStoreAlerts::alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex)
{
    if (alert && alert == m_EncodingAlert) {
        m_EncodingAlert = nullptr;
        m_AskedEncodingAlert = nullptr;
        QPointer<CCodeDocument> document = std::exchange(m_EncodingDocument, nullptr);
        goneWhenAnswered();
        if (m_Store && document)
            m_Store->answerEncoding(document, clickedButtonAtIndex == 0);
        return;
    }
    if (alert != m_OverwriteAlert)
        return;
    m_OverwriteAlert = nullptr;
    m_AskedAlert = nullptr;
    QPointer<CCodeDocument> document = std::exchange(m_OverwriteDocument, nullptr);
    goneWhenAnswered();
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
