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

#include <algorithm>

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

// The notices of failed saves shown (main thread only).
QList<QPointer<platform::AlertController>>& saveFailures()
{
    static QList<QPointer<platform::AlertController>> notices;
    notices.removeAll(nullptr);
    return notices;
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
    m_Encoding.document = document;
    m_Encoding.alert = CNotify::notifyWithSureOrCancel(
        CLanguageManager::getGlobalValueByKey(QStringLiteral("encodingCannotHold"))
            .arg(nameOf(document)),
        this);
    // Return keeps the text unsaved, as it is: "sure" rewrites the file.
    if (m_Encoding.alert)
        m_Encoding.alert->setPreferredAction(m_Encoding.alert->indexOfAction(
            CLanguageManager::getGlobalValueByKey(QStringLiteral("cancel"))));
    askAgainWhenGone(&CDocumentStoreAlerts::m_Encoding, &CDocumentStoreAlerts::askEncodingChange);
}

void CDocumentStoreAlerts::showLoadFailure(CCodeDocument* document, CDocumentStore::ReadError error)
{
    CNotify::notifyWithOk(CDocumentStore::loadFailureText(document->fullPath(), error), nullptr);
}

void CDocumentStoreAlerts::showSaveFailure(CCodeDocument* document)
{
    platform::AlertController* notice = CNotify::notifyWithOk(
        CLanguageManager::getGlobalValueByKey(QStringLiteral("saveFailed")) + QStringLiteral("\n") + nameOf(document),
        nullptr);
    if (notice)
        saveFailures().append(notice);
}

bool CDocumentStoreAlerts::isSaveFailureNotice(const platform::AlertController* alert)
{
    const QList<QPointer<platform::AlertController>>& notices = saveFailures();
    return alert && std::any_of(notices.begin(), notices.end(), [alert](const auto& n) { return n == alert; });
}

QList<platform::AlertController*> CDocumentStoreAlerts::saveFailureNotices()
{
    QList<platform::AlertController*> out;
    for (const QPointer<platform::AlertController>& notice : std::as_const(saveFailures()))
        if (!notice->isBeingDismissed())
            out << notice;
    return out;
}

void CDocumentStoreAlerts::askOverwrite(CCodeDocument* document)
{
    m_Overwrite.document = document;
    // Each answer writes or replaces the shown text: Return gives none.
    m_Overwrite.alert = CNotify::notifyWithChoices(
        CLanguageManager::getGlobalValueByKey(QStringLiteral("fileChangedElsewhere")).arg(nameOf(document)),
        {QStringLiteral("takeFileVersion"), QStringLiteral("keepMyVersion"), QStringLiteral("saveMineAsCopy")}, this,
        -1);
    askAgainWhenGone(&CDocumentStoreAlerts::m_Overwrite, &CDocumentStoreAlerts::askOverwrite);
}

// The alert went unanswered with the screen it was shown over: the store
// still waits for the answer, so the question comes again, once the screens
// have settled, over the one shown then (unless its document is no longer
// this store's).
void CDocumentStoreAlerts::askAgainWhenGone(Question CDocumentStoreAlerts::*question, Ask ask)
{
    const QObject* alert = (this->*question).alert.data();
    (this->*question).asked = alert;
    if (!alert)
        return;
    connect(alert, &QObject::destroyed, this, [this, question, ask, alert] {
        Question& q = this->*question;
        if (alert != q.asked)
            return; // answered, or another one asked since
        q.asked = nullptr;
        QPointer<CCodeDocument> document = q.document;
        platform::MainThread::after(this, 0, [this, question, ask, document] {
            auto again = [self = QPointer<CDocumentStoreAlerts>(this), question, ask, document] {
                if (self && document && self->m_Store && !(self.data()->*question).asked
                    && (self.data()->*question).document == document
                    && CDocumentStore::following(document) == self->m_Store)
                    (self.data()->*ask)(document);
            };
            platform::Window* window = platform::Window::keyWindow();
            if (!window)
                return;
            // After the screens' transitions that run or wait now.
            window->enqueueTransition([window = QPointer<platform::Window>(window), again] {
                if (window)
                    window->transitionEnded();
                again();
            });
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
    return m_Overwrite.alert;
}

bool CDocumentStoreAlerts::handOverQuestion(CCodeDocument* from, CDocumentStore* to, CCodeDocument* document)
{
    if (!m_Store || !from)
        return false;
    const bool overwrite = m_Overwrite.alert && m_Overwrite.document == from
        && m_Store->handOverQuestion(CDocumentStore::Question::Overwrite, from, to, document);
    const bool encoding = m_Encoding.alert && m_Encoding.document == from
        && m_Store->handOverQuestion(CDocumentStore::Question::Encoding, from, to, document);
    if (!overwrite && !encoding)
        return false;
    m_Store = to;
    // A question `to` did not take stays with the store it was asked in.
    for (auto [question, taken] : {std::pair{&m_Overwrite, overwrite}, std::pair{&m_Encoding, encoding}}) {
        if (taken)
            question->document = document;
        else
            question->clear();
    }
    // It lives while the store it answers to does, or until its answers.
    setParent(to);
    m_HandedOver = true;
    return true;
}

void CDocumentStoreAlerts::goneWhenAnswered()
{
    if (m_HandedOver && !m_Overwrite.document && !m_Encoding.document)
        deleteLater(); // its last answer, and the notices after it
}

void CDocumentStoreAlerts::alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex)
{
    if (alert && alert == m_Encoding.alert) {
        QPointer<CCodeDocument> document = m_Encoding.document;
        m_Encoding.clear();
        goneWhenAnswered();
        if (m_Store && document)
            m_Store->answerEncoding(document, clickedButtonAtIndex == 0);
        return;
    }
    if (!alert || alert != m_Overwrite.alert)
        return;
    QPointer<CCodeDocument> document = m_Overwrite.document;
    m_Overwrite.clear();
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
