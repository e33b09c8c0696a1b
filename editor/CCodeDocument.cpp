/*
 * Keeps one file's load and save state beside the text document that is edited. beginLoad opens a
 * load, markLoaded or cancelLoad ends it, and loadStateChanged announces the change. Saving goes
 * through canSave first and clears the modified flag at the end.
 */
#include "editor/CCodeDocument.h"

#include "platform/AtomicFile.h"

#include <QTextDocument>

CCodeDocument::CCodeDocument(const QString& fullPath, QTextDocument* textDocument, std::function<QString()> text,
                             QObject* parent)
    : QObject(parent), m_FullPath(fullPath), m_TextDocument(textDocument), m_Text(std::move(text))
{
    if (m_TextDocument)
        connect(m_TextDocument, &QTextDocument::modificationChanged, this, &CCodeDocument::modificationChanged);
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
    // Remembers an earlier finished load, so that cancelLoad can return to the loaded state.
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
        // The text just loaded becomes the unmodified starting point, and undo cannot go back past
        // it.
        m_TextDocument->clearUndoRedoStacks();
        m_TextDocument->setModified(false);
    }
    m_Loaded = true;
    m_LoadedBefore = true;
    m_WriteBackSafe = writeBack;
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
    if (!platform::AtomicFile::write(m_FullPath, m_FileBytes ? m_FileBytes() : text().toUtf8()))
        return SaveResult::Failed;
    // Reached only after a successful write, so a failed one leaves the text modified.
    setModified(false);
    m_SaveErrorShown = false;
    return SaveResult::Saved;
}
