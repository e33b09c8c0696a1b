#pragma once
#include "foundation/ui/DoThingsResult.h"
#include "platform/core/FileStamp.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>

class CCodeDocument;
class CDocumentStoreDelegate;
class QFileSystemWatcher;

// Reads and writes the editor's documents: one load queue whose loads run
// one at a time on a worker job (a load stopped by another job goes back to
// the front), saves that report a failure once, the autosave timer, and the
// list of open files kept for the next start. It follows the files of the
// documents it loaded (a watcher, the autosave's tick and every save): when
// one changes elsewhere (another program, an upload, another editor), an
// unchanged document loads it again and a changed one writes nothing until
// the user has chosen between the file's version, the document's, and the
// document's saved as a copy. Failures and the question go to the delegate
// as values; the screen tells the user.
class CDocumentStore : public QObject, public CThreadForDoThingsDelegate {
    Q_OBJECT
public:
    explicit CDocumentStore(CDocumentStoreDelegate* delegate, QObject* parent = nullptr);
    ~CDocumentStore() override;

    // Queues a load of the document's file (again when it is queued); a file
    // in allowMissing may be missing and then loads as an empty text.
    void load(CCodeDocument* document, bool allowMissing = false);
    // The document's text came from elsewhere, loaded: its file is followed
    // as a loaded one's.
    void adopt(CCodeDocument* document);
    // The document is closed: it leaves the queue and no longer follows
    // saves of its file elsewhere.
    void forget(CCodeDocument* document);
    // Queued, being read, or handed its text and not loaded yet (a long
    // text still going into its view).
    bool isLoading(const CCodeDocument* document) const;
    // The key of this store's read jobs.
    const QString& readJobKey() const { return m_ReadKey; }

    // Writes a changed document; a failure goes to the delegate once until a
    // save works. A document whose file changed elsewhere since it was read
    // or written is not written: the delegate is asked (one question at a
    // time) and answers with answerOverwrite.
    bool save(CCodeDocument* document);
    // The answers to documentChangedElsewhere.
    enum class Answer {
        TakeFile, // load the file, dropping the document's changes
        KeepMine, // write the document over the file
        SaveCopy, // write the document to a new file beside it, then load the file
    };
    // For SaveCopy, the copy's path (empty when it could not be written: the
    // document then keeps its changes and stays outdated). The copy goes
    // where CCodeDocument::saveCopy puts it for copyFolder and copyName.
    QString answerOverwrite(CCodeDocument* document, Answer answer, const QString& copyFolder = QString(),
                            const QString& copyName = QString());
    // The store that follows the document's file, if any.
    static CDocumentStore* following(const CCodeDocument* document);
    // The questions a store asks about a document, one of each at a time.
    enum class Question {
        Overwrite, // documentChangedElsewhere, answered by answerOverwrite
        Encoding,  // the encoding question, answered by answerEncoding
    };
    // The open question about `from` is now `to`'s about `document` (the
    // same file's text, handed over): `to` asks nothing more about it and
    // takes the answer. False when no such question about `from` is open,
    // or `to` has one of its own open (it asks about `document` after it).
    bool handOverQuestion(Question question, CCodeDocument* from, CDocumentStore* to, CCodeDocument* document);
    // Looks whether the files of the loaded documents changed elsewhere.
    void checkFiles();
    // Asked (one document at a time) when a document's text no longer fits
    // its file's encoding: nothing is written until answerEncoding.
    void setEncodingQuestion(std::function<void(CCodeDocument*)> ask) { m_AskEncoding = std::move(ask); }
    // toUtf8: write the document as UTF-8 from now on (and save it now);
    // else it keeps its changes unsaved.
    void answerEncoding(CCodeDocument* document, bool toUtf8);
    // Saves every document; answers whether any was written.
    bool saveAll(const QList<CCodeDocument*>& documents);
    // Like saveAll, with the writing on the writer thread (the autosave's
    // tick): written() follows once, after the first write that worked.
    void saveAllInBackground(const QList<CCodeDocument*>& documents, std::function<void()> written);
    // Saves like saveAllInBackground, then calls then(saved) on this thread
    // once every write asked until now has landed (at once when none is
    // asked or running): saved is false when a changed document's text did
    // not reach its file (the failure is told again). A document saved
    // elsewhere is not written; its question comes as with save.
    void saveAllThen(const QList<CCodeDocument*>& documents, std::function<void()> written,
                     std::function<void(bool saved)> then);

    // A repeating timer of interval ms calling tick, until stopAutoSave.
    void startAutoSave(int interval, std::function<void()> tick);
    void stopAutoSave();
    QTimer* autoSaveTimer() const { return m_Timer; }

    // The files to open at the next start: a non-empty list replaces the
    // kept one; an empty list keeps it.
    static void rememberOpenFiles(const QStringList& paths);
    static QStringList openFilesToRestore();

    // What a load gives: the text and whether it may be written back, or why
    // there is none.
    enum class ReadError { None, Missing, Unreadable, NotText };
    struct ReadResult {
        QString text; // with the file's own line ends
        bool writeBack = false;
        bool byteOrderMark = false;
        bool gb18030 = false;
        ReadError error = ReadError::None;
        // The file as it was before it was read.
        platform::FileStamp stamp;
    };
    static ReadResult readTextFile(const QString& path, bool allowMissing);
    // The localised notice of a failed load.
    static QString loadFailureText(const QString& path, ReadError error);

    void finishDoThings(const DoThingsResult& result) override;
    void cancelDoThings(const DoThingsResult& result) override;

private:
    void documentSavedElsewhere();
    void saveFailed(CCodeDocument* document);
    void askOverwrite(CCodeDocument* document);
    void askEncoding(CCodeDocument* document);
    void checkFile(CCodeDocument* document);
    void follow(CCodeDocument* document);
    void watchFiles();

    struct Pending {
        QPointer<CCodeDocument> document;
        bool allowMissing = false;
        // Closed while its load ran: its result is dropped.
        bool forgotten = false;
    };
    void startNextLoad();
    void requeueCurrent();

    CDocumentStoreDelegate* m_Delegate = nullptr;
    QString m_ReadKey;
    QList<Pending> m_Pending;
    Pending m_Current;
    // Documents handed their text that may still be putting it in.
    QList<QPointer<CCodeDocument>> m_Handed;
    QPointer<QTimer> m_Timer;
    // The document whose question is open.
    QPointer<CCodeDocument> m_OverwriteDocument;
    // The documents whose files are followed, and their watcher.
    QList<QPointer<CCodeDocument>> m_Followed;
    QFileSystemWatcher* m_Watcher = nullptr;
    std::function<void(CCodeDocument*)> m_AskEncoding;
    QPointer<CCodeDocument> m_EncodingDocument;
    QTimer* m_CheckSoon = nullptr;
};
