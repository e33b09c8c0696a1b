#pragma once
#include "platform/core/FileStamp.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QTextDocument;

// One open file: its path, whether its text has arrived and may be written
// back, and the text document that holds it. "Changed" is the text
// document's modification state: an edit sets it, a save or a load clears
// it, and undoing back to the saved text clears it again.
// The document knows its file as it last read or wrote it (its stamp):
// a save first checks that the file is still that one, and a file changed
// elsewhere (another program, an upload, another document of the same
// file) makes the document outdated instead of being written over.
// One file may be open in several documents (an editor tab and a page):
// a save tells the others at once.
class CCodeDocument : public QObject {
    Q_OBJECT
public:
    // EncodingLoss: a character has no form in the file's encoding; nothing
    // was written.
    enum class SaveResult { NothingToSave, Saved, Failed, Outdated, EncodingLoss };
    // How the text is written: UTF-8 (with a byte-order mark when the file
    // had one), or GB 18030 for a file read as such.
    enum class Encoding { Utf8, Gb18030 };

    // text gives the whole text to write, with the file's line ends.
    CCodeDocument(const QString& fullPath, QTextDocument* textDocument, std::function<QString()> text,
                  QObject* parent = nullptr);
    ~CCodeDocument() override;

    // Every document open now (main thread).
    static QList<CCodeDocument*> openDocuments();

    const QString& fullPath() const { return m_FullPath; }
    QTextDocument* textDocument() const { return m_TextDocument; }
    QString text() const;
    // The bytes a save would write now (UTF-8 where the file's encoding
    // cannot hold the text).
    QByteArray bytesToWrite() const;
    Encoding encoding() const { return m_Encoding; }
    void setEncoding(Encoding encoding) { m_Encoding = encoding; }
    // What a save writes instead of the text as UTF-8 (files of other formats).
    void setFileBytes(std::function<QByteArray()> bytes) { m_FileBytes = std::move(bytes); }

    // The file began with a UTF-8 byte-order mark: a save writes it again.
    bool hasByteOrderMark() const { return m_ByteOrderMark; }
    void setByteOrderMark(bool on) { m_ByteOrderMark = on; }

    // The file's text has arrived; until then it is never saved.
    bool isLoaded() const { return m_Loaded; }
    // Whether a text has ever arrived (it may be loading again now).
    bool wasLoaded() const { return m_Loaded || m_LoadedBefore; }
    // The text would survive a save (no zero bytes, not UTF-16).
    bool isWriteBackSafe() const { return m_WriteBackSafe; }
    void setWriteBackSafe(bool on);
    // A load has started: the text is not the file's until it arrives. The
    // file is taken as it is now (before it is read).
    void beginLoad();
    // A load ended without a text: back to the state before it.
    void cancelLoad();
    // The text now in the text document is the file's: it is the saved
    // state, with no undo back to what was there before.
    void markLoaded(bool writeBack);

    bool isModified() const;
    void setModified(bool modified);
    // A file of the app's own resources is never written (decided by its place).
    bool isAppResource() const { return m_AppResource; }
    bool canSave() const { return m_Loaded && m_WriteBackSafe && !m_AppResource && !isLent() && isModified(); }
    // Writes the text (UTF-8, atomically) when it has changed; an outdated
    // document, or one whose file changed since it was read or written, is
    // not written (Outdated). Writes started in the background land first.
    SaveResult save();
    // Like save(), but the text is encoded and written on the writer thread:
    // Saved means the write has started, and done(result) follows on this
    // thread while the document lives, unless a later save has overtaken it:
    // Saved, Failed, or Outdated when the file had changed (nothing written).
    // The document is "saved" only if the file holds exactly what it shows.
    SaveResult saveInBackground(std::function<void(SaveResult result)> done);
    // Writes the text to a new file beside the original ("name copy.py",
    // "name copy 2.py", ...), or in folder named after fileName when given;
    // answers its path, or empty when none could be written. The document
    // and its file stay as they are.
    QString saveCopy(const QString& folder = QString(), const QString& fileName = QString());
    // Waits for the writes started by saveInBackground (every document's).
    static void waitForBackgroundSaves();
    // Whether a write started by saveInBackground has not landed yet.
    static bool hasBackgroundSaves();
    // then() runs on this thread, while receiver lives, once every write
    // started before has landed and its answer has been handed out.
    static void afterBackgroundSaves(QObject* receiver, std::function<void()> then);
    // Tests: runs on the writer thread before each background write.
    static void setBeforeBackgroundWriteForTesting(std::function<void()> hook);

    // The number of the last save asked (the one that writes the text now
    // shown, when the document is changed).
    quint64 saveSerial() const { return m_SaveSerial; }
    // Whether the saves asked up to serial have landed and the last write
    // that landed worked.
    bool wroteUpTo(quint64 serial) const { return m_LandedOk && m_LandedSerial >= serial; }

    // The file was changed elsewhere after this document read or wrote it,
    // and the document's changes wait for the user's answer.
    bool isOutdated() const { return m_Outdated; }
    void setOutdated(bool on) { m_Outdated = on; }
    // The file as the document last read or wrote it.
    platform::FileStamp fileStamp() const;
    // The file as a load read it (taken before reading).
    void setFileStamp(const platform::FileStamp& stamp);
    // Another document of the same file hands its text over: from now on
    // this one knows the file as that one last read or wrote it, also
    // through that one's writes still on their way (they land in the
    // record both share).
    void shareFileStamp(const CCodeDocument* other);
    // Whether the file is no longer the one last read or written (a file
    // deleted since counts as none); false until the text has arrived and
    // while a write of it is on its way.
    bool fileChangedElsewhere() const;
    // The user keeps this text over the file as it is now: the next save
    // writes over it.
    void adoptFileAsIs();
    // Whether two paths name the same file.
    static bool isSameFile(const QString& a, const QString& b);

    // Lent to another document of the same file (a page shown over this
    // document's tab): the borrower holds the text meanwhile and hands it
    // back; this one is neither saved nor checked against its file.
    void lendTo(CCodeDocument* borrower) { m_Borrower = borrower; }
    // Whether a page may borrow it (an editable tab's document).
    bool isLendable() const { return m_Lendable; }
    void setLendable(bool on) { m_Lendable = on; }
    CCodeDocument* borrower() const { return m_Borrower; }
    bool isLent() const { return !m_Borrower.isNull(); }
    // Puts text (with the file's line ends, as text() gives it) in place of
    // the document's as one edit that undo takes back, through the replacer
    // its view gives (nothing without one).
    void replaceText(const QString& text);
    void setTextReplacer(std::function<void(const QString&)> replace) { m_Replace = std::move(replace); }

    // The last save failed and the user was told.
    bool saveErrorShown() const { return m_SaveErrorShown; }
    void setSaveErrorShown(bool on) { m_SaveErrorShown = on; }

signals:
    void loadStateChanged();
    void modificationChanged(bool modified);
    // Another document wrote this document's file.
    void savedElsewhere();

private:
    void savedTo();
    void landed(quint64 serial, bool written);
    QByteArray fileBytes() const;
    // After a write of revision landed: the document is saved only when it
    // still shows that text.
    void writtenRevision(int revision);


    QString m_FullPath;
    QPointer<QTextDocument> m_TextDocument;
    QPointer<CCodeDocument> m_Borrower;
    bool m_Lendable = false;
    std::function<QString()> m_Text;
    std::function<void(const QString&)> m_Replace;
    std::function<QByteArray()> m_FileBytes;
    bool m_AppResource = false;
    bool m_Loaded = false;
    bool m_LoadedBefore = false;
    bool m_WriteBackSafe = true;
    bool m_ByteOrderMark = false;
    Encoding m_Encoding = Encoding::Utf8;
    bool m_SaveErrorShown = false;
    bool m_Outdated = false;
    // Each save takes the next number; a background write's answer counts
    // only while its number is the last.
    quint64 m_SaveSerial = 0;
    // The text document's revision a background write is writing, or -1.
    int m_BackgroundRevision = -1;
    // The last write that landed: its save's number and whether it worked.
    quint64 m_LandedSerial = 0;
    bool m_LandedOk = false;
    // The file as last read or written; the writer thread updates it.
    struct Disk;
    std::shared_ptr<Disk> m_Disk;
    // Background writes of this document asked and not yet landed.
    int m_WritesInFlight = 0;
};
