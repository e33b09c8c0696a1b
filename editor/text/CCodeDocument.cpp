#include "editor/text/CCodeDocument.h"

#include "foundation/engine/CAppPaths.h"
#include "foundation/engine/CChangeType.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/WorkQueue.h"

#include <QCoreApplication>

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QSignalBlocker>
#include <QTextDocument>

#include <atomic>
#include <mutex>

namespace {
// Every open document (main thread only).
QList<CCodeDocument*>& openCodeDocuments()
{
    static QList<CCodeDocument*> documents;
    return documents;
}

// Writes run one after another, in the order they were asked; the app waits
// for them before it quits.
platform::WorkQueue& documentWriter()
{
    static platform::WorkQueue* queue = [] {
        auto* q = new platform::WorkQueue(1);
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [q] { q->waitForDone(); });
        return q;
    }();
    return *queue;
}

// Background writes asked and not yet ended.
std::atomic<int> g_BackgroundWrites{0};

QMutex g_HookLock;
std::function<void()> g_BeforeBackgroundWrite;

void beforeBackgroundWrite()
{
    std::function<void()> hook;
    {
        QMutexLocker locker(&g_HookLock);
        hook = g_BeforeBackgroundWrite;
    }
    if (hook)
        hook();
}

QString codeDocumentFileKey(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}
} // namespace

struct CCodeDocument::Disk {
    mutable std::mutex lock;
    platform::FileStamp stamp;
    // Background writes through this record not finished yet (they may
    // belong to another document that shares it).
    std::atomic<int> pending{0};

    platform::FileStamp get() const
    {
        std::lock_guard<std::mutex> locker(lock);
        return stamp;
    }
    void set(const platform::FileStamp& s)
    {
        std::lock_guard<std::mutex> locker(lock);
        stamp = s;
    }
    // Whether the file is another than the one last read or written; a
    // file deleted since is none (writing it again overwrites nothing).
    bool changed(const QString& path) const
    {
        const platform::FileStamp now = platform::FileStamp::of(path);
        return now.exists && now != stamp;
    }
    // Writes bytes over the file only while it is the one last read or
    // written; the stamp follows the write.
    SaveResult write(const QString& path, const QByteArray& bytes)
    {
        std::lock_guard<std::mutex> locker(lock);
        if (changed(path))
            return SaveResult::Outdated;
        platform::FileStamp written;
        if (!platform::AtomicFile::write(path, bytes, &written))
            return SaveResult::Failed;
        stamp = written;
        return SaveResult::Saved;
    }
};

CCodeDocument::CCodeDocument(const QString& fullPath, QTextDocument* textDocument, std::function<QString()> text,
                             QObject* parent)
    : QObject(parent), m_FullPath(fullPath), m_TextDocument(textDocument), m_Text(std::move(text)),
      m_AppResource(CAppPaths::isAppResource(fullPath)), m_Disk(std::make_shared<Disk>())
{
    if (m_TextDocument)
        connect(m_TextDocument, &QTextDocument::modificationChanged, this, &CCodeDocument::modificationChanged);
    openCodeDocuments().append(this);
}

CCodeDocument::~CCodeDocument()
{
    openCodeDocuments().removeAll(this);
}

QList<CCodeDocument*> CCodeDocument::openDocuments()
{
    return openCodeDocuments();
}

bool CCodeDocument::isSameFile(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && codeDocumentFileKey(a) == codeDocumentFileKey(b);
}

QString CCodeDocument::text() const
{
    return m_Text ? m_Text() : QString();
}

void CCodeDocument::setWriteBackSafe(bool on)
{
    if (m_WriteBackSafe == on)
        return;
    m_WriteBackSafe = on;
    emit loadStateChanged();
}

void CCodeDocument::beginLoad()
{
    // The file about to be read; a reader that knows it better says so later.
    m_Disk->set(platform::FileStamp::of(m_FullPath));
    m_LoadedBefore = m_LoadedBefore || m_Loaded;
    m_Loaded = false;
    emit loadStateChanged();
}

void CCodeDocument::cancelLoad()
{
    if (m_Loaded || !m_LoadedBefore)
        return;
    m_Loaded = true;
    emit loadStateChanged();
}

void CCodeDocument::markLoaded(bool writeBack)
{
    if (m_TextDocument) {
        m_TextDocument->clearUndoRedoStacks();
        m_TextDocument->setModified(false);
    }
    m_Loaded = true;
    m_LoadedBefore = true;
    m_WriteBackSafe = writeBack;
    m_Outdated = false;
    emit loadStateChanged();
}

bool CCodeDocument::isModified() const
{
    return m_TextDocument && m_TextDocument->isModified();
}

void CCodeDocument::setModified(bool modified)
{
    if (m_TextDocument)
        m_TextDocument->setModified(modified);
}

namespace {
// The text as the file's encoding writes it; null when it cannot.
QByteArray encodeText(const QString& text, CCodeDocument::Encoding encoding, bool byteOrderMark)
{
    if (encoding == CCodeDocument::Encoding::Gb18030)
        return CChangeType::encodeGb18030(text);
    QByteArray bytes = text.toUtf8();
    if (byteOrderMark)
        bytes.prepend("\xef\xbb\xbf");
    return bytes;
}
} // namespace

QByteArray CCodeDocument::fileBytes() const
{
    if (m_FileBytes)
        return m_FileBytes();
    return encodeText(text(), m_Encoding, m_ByteOrderMark);
}

QByteArray CCodeDocument::bytesToWrite() const
{
    const QByteArray bytes = fileBytes();
    return bytes.isNull() ? text().toUtf8() : bytes;
}

CCodeDocument::SaveResult CCodeDocument::save()
{
    if (!canSave())
        return SaveResult::NothingToSave;
    if (m_Outdated)
        return SaveResult::Outdated;
    waitForBackgroundSaves();
    // Their answers are still on their way: theirs are decided by this one.
    m_WritesInFlight = 0;
    const quint64 serial = ++m_SaveSerial;
    m_BackgroundRevision = -1;
    const int revision = m_TextDocument->revision();
    const QByteArray bytes = fileBytes();
    const SaveResult result =
        bytes.isNull() && !m_FileBytes ? SaveResult::EncodingLoss : m_Disk->write(m_FullPath, bytes);
    landed(serial, result == SaveResult::Saved);
    if (result == SaveResult::Outdated) {
        m_Outdated = true;
        return result;
    }
    if (result != SaveResult::Saved)
        return result;
    writtenRevision(revision);
    savedTo();
    return SaveResult::Saved;
}

CCodeDocument::SaveResult CCodeDocument::saveInBackground(std::function<void(SaveResult result)> done)
{
    if (!canSave())
        return SaveResult::NothingToSave;
    if (m_Outdated)
        return SaveResult::Outdated;
    const int revision = m_TextDocument->revision();
    if (revision == m_BackgroundRevision)
        return SaveResult::NothingToSave; // this very text is being written
    // The text is taken here; encoding it is the writer's work. Its copy
    // shares the document's until then, so the writer lets it go first.
    QByteArray bytes;
    QString text;
    const bool encode = !m_FileBytes;
    if (encode)
        text = this->text();
    else
        bytes = m_FileBytes();
    const quint64 serial = ++m_SaveSerial;
    m_BackgroundRevision = revision;
    ++m_WritesInFlight;
    ++m_Disk->pending;
    ++g_BackgroundWrites;
    documentWriter().run(
        this,
        [disk = m_Disk, path = m_FullPath, text = std::move(text), bytes = std::move(bytes), encode,
         encoding = m_Encoding, byteOrderMark = m_ByteOrderMark]() mutable {
            beforeBackgroundWrite();
            if (encode) {
                bytes = encodeText(text, encoding, byteOrderMark);
                text = QString();
            }
            const SaveResult result = encode && bytes.isNull() ? SaveResult::EncodingLoss : disk->write(path, bytes);
            --disk->pending;
            --g_BackgroundWrites;
            return result;
        },
        [this, serial, revision, done = std::move(done)](SaveResult result) {
            if (m_WritesInFlight > 0)
                --m_WritesInFlight;
            landed(serial, result == SaveResult::Saved);
            if (serial != m_SaveSerial)
                return; // a later save has decided
            m_BackgroundRevision = -1;
            if (result == SaveResult::Outdated)
                m_Outdated = true;
            if (result == SaveResult::Saved) {
                writtenRevision(revision);
                savedTo();
            }
            if (done)
                done(result);
        });
    return SaveResult::Saved;
}

void CCodeDocument::writtenRevision(int revision)
{
    if (!m_TextDocument)
        return;
    if (m_TextDocument->revision() == revision) {
        m_TextDocument->setModified(false);
        return;
    }
    // Edited (or undone) while it was written: the file holds another text
    // than the one shown, so the document is changed, even where an undo
    // went back to the text it was saved with before.
    if (!m_TextDocument->isModified()) {
        m_TextDocument->setModified(true);
    } else {
        {
            const QSignalBlocker quiet(m_TextDocument);
            m_TextDocument->setModified(false);
        }
        m_TextDocument->setModified(true);
    }
}

void CCodeDocument::replaceText(const QString& text)
{
    if (m_Replace)
        m_Replace(text);
}

QString CCodeDocument::saveCopy(const QString& folder, const QString& fileName)
{
    const QFileInfo info(m_FullPath);
    return platform::AtomicFile::writeNewNamed(folder.isEmpty() ? info.absolutePath() : folder,
                                               fileName.isEmpty() ? info.fileName() : fileName,
                                               [](const QString& base, int n) {
        return n == 1 ? base + QStringLiteral(" copy") : QStringLiteral("%1 copy %2").arg(base).arg(n);
    }, bytesToWrite(), platform::AtomicFile::modeLike(m_FullPath));
}

platform::FileStamp CCodeDocument::fileStamp() const
{
    return m_Disk->get();
}

void CCodeDocument::setFileStamp(const platform::FileStamp& stamp)
{
    m_Disk->set(stamp);
}

void CCodeDocument::shareFileStamp(const CCodeDocument* other)
{
    if (other && other != this)
        m_Disk = other->m_Disk;
}

bool CCodeDocument::fileChangedElsewhere() const
{
    if (!m_Loaded || m_WritesInFlight > 0 || m_Disk->pending.load() > 0)
        return false;
    std::lock_guard<std::mutex> locker(m_Disk->lock);
    return m_Disk->changed(m_FullPath);
}

void CCodeDocument::adoptFileAsIs()
{
    m_Disk->set(platform::FileStamp::of(m_FullPath));
    m_Outdated = false;
}

void CCodeDocument::waitForBackgroundSaves()
{
    documentWriter().waitForDone();
}

bool CCodeDocument::hasBackgroundSaves()
{
    return g_BackgroundWrites.load() > 0;
}

void CCodeDocument::afterBackgroundSaves(QObject* receiver, std::function<void()> then)
{
    // The writer runs its jobs in order and their answers reach this thread
    // in order: this empty job's answer comes after every earlier one.
    documentWriter().run(receiver, [] {}, std::move(then));
}

void CCodeDocument::setBeforeBackgroundWriteForTesting(std::function<void()> hook)
{
    QMutexLocker locker(&g_HookLock);
    g_BeforeBackgroundWrite = std::move(hook);
}

void CCodeDocument::landed(quint64 serial, bool written)
{
    if (serial < m_LandedSerial)
        return;
    m_LandedSerial = serial;
    m_LandedOk = written;
}

// The file now holds this document's text: the others showing it hear of it.
void CCodeDocument::savedTo()
{
    m_SaveErrorShown = false;
    // The list may change while the others react.
    const QList<CCodeDocument*> others = openCodeDocuments();
    for (CCodeDocument* other : others) {
        if (other != this && openCodeDocuments().contains(other) && isSameFile(other->m_FullPath, m_FullPath))
            emit other->savedElsewhere();
    }
}
