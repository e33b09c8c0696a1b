#pragma once
#include "editor/screens/CDocumentStore.h"
#include "foundation/ui/CNotifyDelegate.h"

#include <QObject>
#include <QPointer>

#include <functional>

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
    void overwriteAlertGone(const QObject* alert);
    void encodingAlertGone(const QObject* alert);
    // Calls ask once the screens have settled, over the one shown then.
    void askAgainOverShownScreen(std::function<void()> ask);
    // Handed over: the helper goes once its questions are answered.
    void goneWhenAnswered();

    QPointer<CDocumentStore> m_Store;
    QPointer<CCodeDocument> m_OverwriteDocument;
    QPointer<platform::AlertController> m_OverwriteAlert;
    QPointer<CCodeDocument> m_EncodingDocument;
    QPointer<platform::AlertController> m_EncodingAlert;
    // Handed over with its questions: it goes after their answers.
    bool m_HandedOver = false;
    // The alerts shown and not answered yet (compared only).
    const QObject* m_AskedAlert = nullptr;
    const QObject* m_AskedEncodingAlert = nullptr;
};
