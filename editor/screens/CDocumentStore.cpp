/*
 * Reads text files on a worker job, hands the text to a delegate, saves documents and notices when
 * their files change on disk. A load moves from m_Pending to m_Current, comes back in
 * finishDoThings, and then stays in m_Handed until the document reports itself loaded. Files of
 * followed documents are watched, and a change ends in checkFile, which loads the file again or
 * opens the overwrite question. That question and the encoding question each hold one document
 * until their answer method is called with the same document. Saves are done by the document
 * itself; its result code decides whether a question or a failure notice follows.
 */
#include "editor/screens/CDocumentStore.h"

#include "editor/text/CCodeDocument.h"
#include "editor/screens/CDocumentStoreDelegate.h"
#include "editor/text/CReadBookMarkData.h"
#include "files/engine/CFileFunc.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
#include "platform/core/FileWriteQueue.h"
#include "platform/core/MainThread.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QVariantMap>

#include <algorithm>
#include <memory>

namespace {
// Keys of the maps that carry a read's parameters to the worker and its result back. A result
// holds either kError alone or kText with its companions, and finishDoThings tells them apart by
// kText.
const QString kPath = QStringLiteral("path");
const QString kAllowMissing = QStringLiteral("allowMissing");
const QString kText = QStringLiteral("text");
const QString kWriteBack = QStringLiteral("writeBack");
const QString kByteOrderMark = QStringLiteral("byteOrderMark");
const QString kError = QStringLiteral("error");
const QString kStamp = QStringLiteral("stamp");
const QString kGb18030 = QStringLiteral("gb18030");

// The order here is the format: stampFromList reads the five values by index, so the two change
// together.
QVariantList stampToList(const platform::FileStamp& s)
{
    return {s.exists, s.size, s.modifiedNs, s.device, s.inode};
}

platform::FileStamp stampFromList(const QVariantList& l)
{
    platform::FileStamp s;
    // A list of another length, such as the empty one a missing map entry gives, yields a default
    // stamp.
    if (l.size() != 5)
        return s;
    s.exists = l[0].toBool();
    s.size = l[1].toLongLong();
    s.modifiedNs = l[2].toLongLong();
    s.device = l[3].toULongLong();
    s.inode = l[4].toULongLong();
    return s;
}

// Every store alive (main thread).
QList<CDocumentStore*>& liveStores()
{
    // The constructor adds a store and the destructor removes it, so following() meets only living
    // ones. There is no lock.
    static QList<CDocumentStore*> stores;
    return stores;
}

// Each store reads under a key of its own: a job started under a key stops
// the one running under it, and two editors load at the same time.
QString nextReadKey()
{
    // The first store's key ends in ".1", the second's in ".2"; numbers are not used again when a
    // store goes.
    static int serial = 0;
    return QString::fromLatin1(CThreadForDoThingsManager::kReadOneFile) + QLatin1Char('.') + QString::number(++serial);
}

// The worker function of "readOneFile".
QVariant readOneFile(CThreadForDoThings&, const QVariant& parameters, const QString&)
{
    // The job gets a path and a flag but no document, so a document can be closed while its file
    // is being read.
    const QVariantMap p = parameters.toMap();
    const CDocumentStore::ReadResult r =
        CDocumentStore::readTextFile(p.value(kPath).toString(), p.value(kAllowMissing).toBool());
    // The error travels as an int inside the variant; finishDoThings casts it back.
    if (r.error != CDocumentStore::ReadError::None)
        return QVariantMap{{kError, int(r.error)}};
    return QVariantMap{{kText, r.text},
                       {kWriteBack, r.writeBack},
                       {kByteOrderMark, r.byteOrderMark},
                       {kGb18030, r.gb18030},
                       {kStamp, stampToList(r.stamp)}};
}
} // namespace

CDocumentStore::CDocumentStore(CDocumentStoreDelegate* delegate, QObject* parent)
    : QObject(parent), m_Delegate(delegate), m_ReadKey(nextReadKey())
{
    // Changes come in bursts (an upload writes by pieces): one look after them.
    m_CheckSoon = new QTimer(this);
    // Starting a running timer restarts it, so signals at 0, 150 and 300 ms lead to one check at
    // 500 ms.
    m_CheckSoon->setSingleShot(true);
    m_CheckSoon->setInterval(200);
    connect(m_CheckSoon, &QTimer::timeout, this, &CDocumentStore::checkFiles);
    liveStores().append(this);
}

CDocumentStore::~CDocumentStore()
{
    liveStores().removeAll(this);
    stopAutoSave();
    // The job was started with this store as its delegate, so a read still out is closed by its
    // key before the store goes.
    if (m_Current.document)
        CThreadForDoThingsManager::closeOneThreadByKey(m_ReadKey);
}

CDocumentStore::ReadResult CDocumentStore::readTextFile(const QString& path, bool allowMissing)
{
    ReadResult r;
    // A write of the app's still on its way lands first (the template
    // script of a first start): the text and the stamp are the ones it left.
    platform::FileWriteQueue::waitForFile(path);
    // Taken before the read: a change made while it reads shows later.
    r.stamp = platform::FileStamp::of(path);
    const QFileInfo info(path);
    if (!info.exists()) {
        if (allowMissing) {
            // Empty but not null: a null text is the mark of a failed read further down. With
            // writeBack set, the file that does not exist yet can be written later.
            r.text = QStringLiteral("");
            r.writeBack = true;
        } else {
            r.error = ReadError::Missing;
        }
        return r;
    }
    // The path exists but is something else, such as a folder.
    if (!info.isFile()) {
        r.error = ReadError::NotText;
        return r;
    }
    r.text = CFileFunc::readOneFileText(path, &r.writeBack, &r.byteOrderMark, &r.gb18030);
    if (r.text.isNull()) {
        // Opened only to tell the reasons apart: a file that opens has contents that could not be
        // taken as text, one that does not open is unreadable.
        QFile file(path);
        r.error = file.open(QIODevice::ReadOnly) ? ReadError::NotText : ReadError::Unreadable;
    }
    return r;
}

QString CDocumentStore::loadFailureText(const QString& path, ReadError error)
{
    // Any error other than Missing and Unreadable gets the "fileNotText" notice. The notice names
    // the file without its folder.
    const char* key = error == ReadError::Missing      ? "fileMissing"
                      : error == ReadError::Unreadable ? "fileUnreadable"
                                                       : "fileNotText";
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key)).arg(QFileInfo(path).fileName());
}

void CDocumentStore::load(CCodeDocument* document, bool allowMissing)
{
    if (!document)
        return;
    document->beginLoad();
    // A document can be loaded many times; without the unique connection each load would add
    // another call of the slot for one save.
    connect(document, &CCodeDocument::savedElsewhere, this, &CDocumentStore::documentSavedElsewhere,
            Qt::UniqueConnection);
    follow(document);
    // A document waits once, at the end, with its latest allowMissing: with A and B queued,
    // loading A again gives B, A. A read of it already running is not in this list, so the file is
    // read once more after it.
    m_Pending.removeIf([document](const Pending& p) { return p.document == document; });
    m_Pending.append(Pending{document, allowMissing});
    startNextLoad();
}

void CDocumentStore::adopt(CCodeDocument* document)
{
    if (!document)
        return;
    // No load is queued: the text is already there, and only later changes of the file matter.
    connect(document, &CCodeDocument::savedElsewhere, this, &CDocumentStore::documentSavedElsewhere,
            Qt::UniqueConnection);
    follow(document);
}

void CDocumentStore::forget(CCodeDocument* document)
{
    // A closed document follows its file no more: a later save of the file
    // elsewhere loads nothing into it and reports nothing about it, and no
    // page borrows it.
    if (document) {
        disconnect(document, &CCodeDocument::savedElsewhere, this, &CDocumentStore::documentSavedElsewhere);
        document->setLendable(false);
    }
    // Entries whose document has been destroyed are swept out along with this one.
    m_Pending.removeIf([document](const Pending& p) { return !p.document || p.document == document; });
    m_Handed.removeIf([document](const QPointer<CCodeDocument>& d) { return !d || d == document; });
    m_Followed.removeIf([document](const QPointer<CCodeDocument>& d) { return !d || d == document; });
    // The running read is not stopped; the mark makes finishDoThings drop its result, and
    // requeueCurrent will not queue it again.
    if (m_Current.document == document)
        m_Current.forgotten = true;
}

bool CDocumentStore::isLoading(const CCodeDocument* document) const
{
    // A document closed during its read does not count here, but counts again through the queue if
    // it is loaded anew.
    if (m_Current.document == document && !m_Current.forgotten)
        return true;
    for (const Pending& p : m_Pending) {
        if (p.document == document)
            return true;
    }
    return std::any_of(m_Handed.begin(), m_Handed.end(), [document](const QPointer<CCodeDocument>& d) {
        return d == document && !d->isLoaded();
    });
}

void CDocumentStore::startNextLoad()
{
    // load, finishDoThings and requeueCurrent all lead here, and this check keeps the reads one at
    // a time.
    if (m_Current.document)
        return;
    while (!m_Pending.isEmpty()) {
        Pending next = m_Pending.takeFirst();
        // The document was destroyed while it waited.
        if (!next.document)
            continue;
        // Set before the job starts, so that its report finds the load it belongs to.
        m_Current = next;
        CThreadForDoThingsManager::createNewThreadForDoThings(
            QVariantMap{{kPath, next.document->fullPath()}, {kAllowMissing, next.allowMissing}}, m_ReadKey, this,
            readOneFile);
        return;
    }
}

void CDocumentStore::finishDoThings(const DoThingsResult& result)
{
    if (result.key != m_ReadKey)
        return;
    // A job that fails its check is treated as stopped: the load is queued again and nothing is
    // reported.
    if (result.obj && !result.obj->checkFunc()) {
        requeueCurrent();
        return;
    }
    // Copied out and cleared before the delegate is called, so a load the delegate asks for can
    // start at once; the delayed startNextLoad below then finds it running and returns.
    QPointer<CCodeDocument> document = m_Current.forgotten ? nullptr : m_Current.document;
    m_Current = Pending();
    const QVariantMap m = result.data.toMap();
    if (document) {
        if (m.contains(kText)) {
            // The mark, the stamp and the encoding are in place before the delegate receives the
            // text they belong to.
            document->setByteOrderMark(m.value(kByteOrderMark).toBool());
            document->setFileStamp(stampFromList(m.value(kStamp).toList()));
            document->setEncoding(m.value(kGb18030).toBool() ? CCodeDocument::Encoding::Gb18030
                                                             : CCodeDocument::Encoding::Utf8);
            // Loaded and destroyed documents are dropped here. This one is added before the
            // delegate call, so isLoading stays true while a long text goes in.
            m_Handed.removeIf([](const QPointer<CCodeDocument>& d) { return !d || d->isLoaded(); });
            if (!m_Handed.contains(document))
                m_Handed.append(document);
            if (m_Delegate)
                m_Delegate->documentDidLoad(document, m.value(kText).toString(), m.value(kWriteBack).toBool());
        } else {
            // A result with neither text nor error counts as Unreadable, so the delegate still
            // hears of the failure.
            const auto error = m.contains(kError) ? ReadError(m.value(kError).toInt()) : ReadError::Unreadable;
            document->cancelLoad();
            if (m_Delegate)
                m_Delegate->documentLoadFailed(document, error);
        }
    }
    // Start the next load once this report has returned.
    platform::MainThread::after(this, 0, [this] { startNextLoad(); });
}

void CDocumentStore::cancelDoThings(const DoThingsResult& result)
{
    if (result.key == m_ReadKey)
        requeueCurrent();
}

// A stopped load goes back to the front of the queue, then the queue moves on.
void CDocumentStore::requeueCurrent()
{
    Pending current = m_Current;
    m_Current = Pending();
    // With A stopped and B waiting the queue becomes A, B. A document closed, destroyed or already
    // loaded is not put back.
    if (current.document && !current.forgotten && !current.document->isLoaded())
        m_Pending.prepend(current);
    platform::MainThread::after(this, 0, [this] { startNextLoad(); });
}

bool CDocumentStore::save(CCodeDocument* document)
{
    if (!document)
        return false;
    // Only Saved answers true. NothingToSave is no failure, yet answers false, because callers use
    // the answer to learn whether a file was written.
    switch (document->save()) {
    case CCodeDocument::SaveResult::Saved:
        return true;
    case CCodeDocument::SaveResult::NothingToSave:
        return false;
    case CCodeDocument::SaveResult::Outdated:
        askOverwrite(document);
        return false;
    case CCodeDocument::SaveResult::EncodingLoss:
        askEncoding(document);
        return false;
    case CCodeDocument::SaveResult::Failed:
        break;
    }
    saveFailed(document);
    return false;
}

// Told once until a save of the document works again; the edits stay.
void CDocumentStore::saveFailed(CCodeDocument* document)
{
    if (document->saveErrorShown())
        return;
    document->setSaveErrorShown(true);
    if (m_Delegate)
        m_Delegate->documentSaveFailed(document);
}

bool CDocumentStore::saveAll(const QList<CCodeDocument*>& documents)
{
    bool wrote = false;
    // The call stands left of the "or" on purpose: the other way round, the first write would keep
    // the remaining documents from being saved.
    for (CCodeDocument* document : documents)
        wrote = save(document) || wrote;
    return wrote;
}

void CDocumentStore::saveAllInBackground(const QList<CCodeDocument*>& documents, std::function<void()> written)
{
    // Shared by the callbacks of all the documents: if three writes work, written() runs for the
    // first one only.
    auto told = std::make_shared<bool>(false);
    for (CCodeDocument* document : documents) {
        if (!document)
            continue;
        // The callback can come after the store or the document is gone, so both are held by
        // guarded pointers.
        QPointer<CDocumentStore> self(this);
        QPointer<CCodeDocument> guard(document);
        const auto result = document->saveInBackground([self, guard, told, written](CCodeDocument::SaveResult r) {
            if (!self || !guard)
                return;
            if (r == CCodeDocument::SaveResult::Outdated) {
                self->askOverwrite(guard);
            } else if (r == CCodeDocument::SaveResult::EncodingLoss) {
                self->askEncoding(guard);
            } else if (r != CCodeDocument::SaveResult::Saved) {
                self->saveFailed(guard);
            } else if (!*told) {
                *told = true;
                if (written)
                    written();
            }
        });
        // Outdated can also be the direct answer of the call. Asking twice does no harm, since
        // askOverwrite returns while a question is open.
        if (result == CCodeDocument::SaveResult::Outdated)
            askOverwrite(document);
    }
}

void CDocumentStore::saveAllThen(const QList<CCodeDocument*>& documents, std::function<void()> written,
                                 std::function<void(bool saved)> then)
{
    // The user waits on these saves: a failure is told again.
    for (CCodeDocument* document : documents) {
        if (document && document->canSave())
            document->setSaveErrorShown(false);
    }
    saveAllInBackground(documents, std::move(written));
    // Each changed document's text is in the write of its last save (one
    // just asked, or the same text's write already running).
    struct Wait {
        QPointer<CCodeDocument> document;
        quint64 serial;
    };
    // Collected after the saves were asked, so each serial covers them. Outdated documents are
    // left out: they wait for an answer, and do not make saved false.
    QList<Wait> waits;
    for (CCodeDocument* document : documents) {
        if (document && document->canSave() && !document->isOutdated())
            waits.append(Wait{document, document->saveSerial()});
    }
    // In this case then() runs before this method returns, so a caller must be ready for that.
    if (waits.isEmpty() && !CCodeDocument::hasBackgroundSaves()) {
        then(true);
        return;
    }
    CCodeDocument::afterBackgroundSaves(this, [waits, then = std::move(then)] {
        bool saved = true;
        for (const Wait& w : waits) {
            // A document destroyed in the meantime is passed over and does not turn the answer to
            // false.
            if (w.document && !w.document->wroteUpTo(w.serial))
                saved = false;
        }
        then(saved);
    });
}

void CDocumentStore::documentSavedElsewhere()
{
    // sender() is set only while a signal calls this slot; a direct call finds null and returns.
    auto* document = qobject_cast<CCodeDocument*>(sender());
    if (!document || document->isLent())
        return;
    // Not yet loaded: the saved file is read (again).
    if (!document->isLoaded()) {
        // A read already running may have seen the old contents, so another one is queued. A
        // document whose load failed is left as it is.
        if (isLoading(document))
            load(document);
        return;
    }
    checkFile(document);
}

void CDocumentStore::follow(CCodeDocument* document)
{
    m_Followed.removeIf([](const QPointer<CCodeDocument>& d) { return !d; });
    if (!m_Followed.contains(document))
        m_Followed.append(document);
    watchFiles();
}

// The files and their folders (a file renamed over another shows only there).
void CDocumentStore::watchFiles()
{
    QStringList paths;
    for (const QPointer<CCodeDocument>& d : std::as_const(m_Followed)) {
        if (!d)
            continue;
        const QFileInfo info(d->fullPath());
        // Two files in one folder give three paths: both files and the folder once.
        for (const QString& p : {info.absoluteFilePath(), info.absolutePath()}) {
            if (!paths.contains(p) && QFileInfo::exists(p))
                paths << p;
        }
    }
    // The watcher is made with the first path there is to watch.
    if (!m_Watcher) {
        if (paths.isEmpty())
            return;
        m_Watcher = new QFileSystemWatcher(this);
        // The overload without arguments is picked, since the timer's other start takes an
        // interval; the signal's path is dropped and every followed file is checked.
        connect(m_Watcher, &QFileSystemWatcher::fileChanged, m_CheckSoon, qOverload<>(&QTimer::start));
        connect(m_Watcher, &QFileSystemWatcher::directoryChanged, m_CheckSoon, qOverload<>(&QTimer::start));
    }
    // Only the difference is applied, so paths still wanted stay watched without a break.
    const QStringList watched = m_Watcher->files() + m_Watcher->directories();
    QStringList gone;
    for (const QString& p : watched) {
        if (!paths.contains(p))
            gone << p;
    }
    if (!gone.isEmpty())
        m_Watcher->removePaths(gone);
    QStringList added;
    for (const QString& p : std::as_const(paths)) {
        if (!watched.contains(p))
            added << p;
    }
    if (!added.isEmpty())
        m_Watcher->addPaths(added);
}

void CDocumentStore::checkFiles()
{
    // A copy, because checkFile can load a document, and load changes m_Followed through follow.
    const QList<QPointer<CCodeDocument>> followed = m_Followed;
    for (const QPointer<CCodeDocument>& d : followed) {
        if (d)
            checkFile(d);
    }
    // Qt stops watching a file that was removed or renamed over, so the paths are added again
    // after each look.
    watchFiles();
}

// A file changed elsewhere: an unchanged document takes it; a changed one
// writes nothing until the user has answered.
void CDocumentStore::checkFile(CCodeDocument* document)
{
    if (!document->isLoaded() || isLoading(document) || document == m_OverwriteDocument || document->isLent())
        return;
    // The outdated mark counts by itself: a document that could not be asked about while another
    // question was open gets its turn on a later check.
    if (!document->isOutdated() && !document->fileChangedElsewhere())
        return;
    if (!document->isModified()) {
        // When the file was deleted, an unchanged document keeps its text rather than start a load
        // that would fail.
        if (QFileInfo::exists(document->fullPath()))
            load(document);
        return;
    }
    // Marked before asking, since askOverwrite may return without a question.
    document->setOutdated(true);
    askOverwrite(document);
}

CDocumentStore* CDocumentStore::following(const CCodeDocument* document)
{
    for (CDocumentStore* store : liveStores()) {
        // The first match wins, in the order the stores were made.
        if (document && store->m_Followed.contains(document))
            return store;
    }
    return nullptr;
}

bool CDocumentStore::handOverQuestion(Question question, CCodeDocument* from, CDocumentStore* to,
                                      CCodeDocument* document)
{
    // The pointer to member picks the same field in both stores, so one body serves both kinds of
    // question.
    QPointer<CCodeDocument> CDocumentStore::*open =
        question == Question::Overwrite ? &CDocumentStore::m_OverwriteDocument : &CDocumentStore::m_EncodingDocument;
    // One question of a kind at a time: while `to` has one of its own open,
    // it asks about `document` after that one.
    if (!from || this->*open != from || !to || !document || to->*open)
        return false;
    // Nobody is asked again. The answer must now go to the other store with the new document,
    // since the answer methods turn away any other.
    this->*open = nullptr;
    to->*open = document;
    return true;
}

void CDocumentStore::askOverwrite(CCodeDocument* document)
{
    // One question at a time; saves wait for its answer.
    if (m_OverwriteDocument)
        return;
    // Set before the delegate is called, so an answer given inside that call is accepted.
    m_OverwriteDocument = document;
    if (m_Delegate)
        m_Delegate->documentChangedElsewhere(document);
}

QString CDocumentStore::answerOverwrite(CCodeDocument* document, Answer answer, const QString& copyFolder,
                                        const QString& copyName)
{
    if (!document || document != m_OverwriteDocument)
        return {};
    // Cleared before acting: the save below may need to ask again, and checkFile skips a document
    // whose question is open.
    m_OverwriteDocument = nullptr;
    QString copy;
    switch (answer) {
    case Answer::KeepMine:
        // The file's present state is accepted first, so that the save does not stop at the same
        // change again.
        document->adoptFileAsIs();
        save(document);
        break;
    case Answer::SaveCopy:
        copy = document->saveCopy(copyFolder, copyName);
        // Without a written copy the load is skipped, as it would drop the only version of the
        // user's changes.
        if (copy.isEmpty())
            break;
        [[fallthrough]];
    case Answer::TakeFile:
        load(document);
        break;
    }
    // Another document may have waited for the question.
    platform::MainThread::after(this, 0, [this] { checkFiles(); });
    return copy;
}

void CDocumentStore::askEncoding(CCodeDocument* document)
{
    if (m_EncodingDocument)
        return;
    m_EncodingDocument = document;
    if (m_AskEncoding)
        m_AskEncoding(document);
}

void CDocumentStore::answerEncoding(CCodeDocument* document, bool toUtf8)
{
    if (!document || document != m_EncodingDocument)
        return;
    m_EncodingDocument = nullptr;
    // The encoding is left alone, so a later save can raise the question again.
    if (!toUtf8)
        return;
    // The encoding changes before the save, which would otherwise meet the same loss.
    document->setEncoding(CCodeDocument::Encoding::Utf8);
    save(document);
}

void CDocumentStore::startAutoSave(int interval, std::function<void()> tick)
{
    // While a timer runs, a second call is ignored together with its interval and tick;
    // stopAutoSave has to come first.
    if (m_Timer)
        return;
    m_Timer = new QTimer(this);
    m_Timer->setInterval(interval);
    // A file changed elsewhere is found before the tick writes over it.
    connect(m_Timer, &QTimer::timeout, this, &CDocumentStore::checkFiles);
    // Qt calls slots in the order they were connected, so this line must stay after the checkFiles
    // connection.
    connect(m_Timer, &QTimer::timeout, this, std::move(tick));
    m_Timer->start();
}

void CDocumentStore::stopAutoSave()
{
    if (!m_Timer)
        return;
    m_Timer->stop();
    // The guarded pointer becomes null with the delete, which lets startAutoSave make a new timer
    // and a second stop do nothing.
    delete m_Timer.data();
}

void CDocumentStore::rememberOpenFiles(const QStringList& paths)
{
    if (!paths.isEmpty())
        CReadBookMarkData::setNeedAutoOpenPath(paths);
}

QStringList CDocumentStore::openFilesToRestore()
{
    QStringList out;
    for (const QString& path : CReadBookMarkData::getNeedAutoOpenPath()) {
        // Files deleted since then and paths that are now folders are left out; the others keep
        // their order.
        if (!path.isEmpty() && QFileInfo(path).isFile())
            out << path;
    }
    return out;
}
