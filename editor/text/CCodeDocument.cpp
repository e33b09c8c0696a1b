#include "editor/text/CCodeDocument.h"

#include "platform/core/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QTextDocument>

namespace {
// Every open document (main thread only).
QList<CCodeDocument*>& openCodeDocuments()
{
    static QList<CCodeDocument*> documents;
    return documents;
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
    : QObject(parent), m_FullPath(fullPath), m_TextDocument(textDocument), m_Text(std::move(text))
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
    QByteArray bytes;
    if (m_FileBytes) {
        bytes = m_FileBytes();
    } else {
        bytes = text().toUtf8();
        if (m_ByteOrderMark)
            bytes.prepend("\xef\xbb\xbf");
    }
    if (!platform::AtomicFile::write(m_FullPath, bytes))
        return SaveResult::Failed;
    setModified(false);
    m_SaveErrorShown = false;
    // The list may change while the others react.
    const QList<CCodeDocument*> others = openCodeDocuments();
    for (CCodeDocument* other : others) {
        if (other != this && openCodeDocuments().contains(other) && isSameFile(other->m_FullPath, m_FullPath))
            emit other->savedElsewhere();
    }
    return SaveResult::Saved;
}
