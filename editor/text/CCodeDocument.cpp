#include "editor/text/CCodeDocument.h"

#include "foundation/engine/CAppPaths.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/WorkQueue.h"

#include <QCoreApplication>

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QTextDocument>

#include <atomic>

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

CCodeDocument::CCodeDocument(const QString& fullPath, QTextDocument* textDocument, std::function<QString()> text,
                             QObject* parent)
    : QObject(parent), m_FullPath(fullPath), m_TextDocument(textDocument), m_Text(std::move(text)),
      m_AppResource(CAppPaths::isAppResource(fullPath))
{
    if (m_TextDocument)
        connect(m_TextDocument, &QTextDocument::modificationChanged, this, &CCodeDocument::modificationChanged);
    openCodeDocuments().append(this);
}

CCodeDocument::~CCodeDocument()
{
    openCodeDocuments().removeAll(this);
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

CCodeDocument::SaveResult CCodeDocument::save()
{
    if (!canSave())
        return SaveResult::NothingToSave;
    if (m_Outdated)
        return SaveResult::Outdated;
    waitForBackgroundSaves();
    const quint64 serial = ++m_SaveSerial;
    m_BackgroundRevision = -1;
    QByteArray bytes;
    if (m_FileBytes) {
        bytes = m_FileBytes();
    } else {
        bytes = text().toUtf8();
        if (m_ByteOrderMark)
            bytes.prepend("\xef\xbb\xbf");
    }
    const bool written = platform::AtomicFile::write(m_FullPath, bytes);
    landed(serial, written);
    if (!written)
        return SaveResult::Failed;
    setModified(false);
    savedTo();
    return SaveResult::Saved;
}

CCodeDocument::SaveResult CCodeDocument::saveInBackground(std::function<void(bool written)> done)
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
    ++g_BackgroundWrites;
    documentWriter().run(
        this,
        [path = m_FullPath, text = std::move(text), bytes = std::move(bytes), encode,
         byteOrderMark = m_ByteOrderMark]() mutable {
            beforeBackgroundWrite();
            if (encode) {
                bytes = text.toUtf8();
                text = QString();
                if (byteOrderMark)
                    bytes.prepend("\xef\xbb\xbf");
            }
            const bool written = platform::AtomicFile::write(path, bytes);
            --g_BackgroundWrites;
            return written;
        },
        [this, serial, revision, done = std::move(done)](bool written) {
            landed(serial, written);
            if (serial != m_SaveSerial)
                return; // a later save has decided
            m_BackgroundRevision = -1;
            if (written) {
                if (m_TextDocument && m_TextDocument->revision() == revision)
                    setModified(false);
                savedTo();
            }
            if (done)
                done(written);
        });
    return SaveResult::Saved;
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
