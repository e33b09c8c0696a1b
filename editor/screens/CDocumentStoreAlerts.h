#pragma once
#include "editor/screens/CDocumentStore.h"
#include "foundation/ui/CNotifyDelegate.h"

#include <QObject>
#include <QPointer>

class CCodeDocument;
namespace platform {
class AlertController;
}

// The alerts of an editor screen for what its document store reports: a
// failed load or save, and the question before writing over a save made
// elsewhere, whose answer goes back to the store.
// An answer that comes after the helper is gone is dropped. A question whose
// alert goes unanswered with the screen under it (the overwrite or the
// encoding question) is put again over the screen shown then.
class CDocumentStoreAlerts : public QObject, public CNotifyDelegate {
public:
    explicit CDocumentStoreAlerts(CDocumentStore* store, QObject* parent = nullptr);

    void showLoadFailure(CCodeDocument* document, CDocumentStore::ReadError error);
    void showSaveFailure(CCodeDocument* document);
    // Whether an alert is the notice of a failed save (a question that tells
    // the same, as the quit question does, takes its place).
    static bool isSaveFailureNotice(const platform::AlertController* alert);
    // The notices of failed saves not yet gone.
    static QList<platform::AlertController*> saveFailureNotices();
    void askOverwrite(CCodeDocument* document);
    // Before a run: a document whose text is still going in is not run
    // (only part of it is there); the user is told so. True then.
    bool tellStillOpening(CCodeDocument* document);
    // The notice itself, for screens that read some files themselves.
    void showStillOpening(CCodeDocument* document);
    // Whether to write a text that GB 18030 cannot hold as UTF-8.
    void askEncodingChange(CCodeDocument* document);
    // The open question about overwriting a file saved elsewhere, if any.
    platform::AlertController* overwriteQuestion() const;
    // The open questions about `from` become ones about `document` of the
    // store `to` follows it in (the same file's text, handed over): the
    // helper goes with them, and their answers go to that store. False (and
    // nothing changes) when no such question is open or `to` takes none.
    bool handOverQuestion(CCodeDocument* from, CDocumentStore* to, CCodeDocument* document);

    void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) override;

private:
    // A question asked of the user about one document.
    struct Question {
        QPointer<CCodeDocument> document;
        QPointer<platform::AlertController> alert;
        // The alert shown and not answered yet (compared only).
        const QObject* asked = nullptr;
        void clear() { *this = Question(); }
    };
    using Ask = void (CDocumentStoreAlerts::*)(CCodeDocument*);
    // The question's alert was just shown: should it go unanswered with the
    // screen under it, the question is asked again (ask) over the one
    // shown then, once the screens have settled.
    void askAgainWhenGone(Question CDocumentStoreAlerts::*question, Ask ask);
    // Handed over: the helper goes once its questions are answered.
    void goneWhenAnswered();

    QPointer<CDocumentStore> m_Store;
    Question m_Overwrite;
    Question m_Encoding;
    // Handed over with its questions: it goes after their answers.
    bool m_HandedOver = false;
};
