/*
 * Edits the list of extensions that count as text, on top of the general word list page: the base
 * class keeps the words, and this one shapes typed entries, stores the list and passes it to
 * COpenFile.
 */
#include "files/screens/CTextSuffixController.h"

#include "files/screens/COpenFile.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CPropertyFile.h"

namespace {
const QString kTextSuffixFile = QStringLiteral("text_suffix.plist");
} // namespace

QString CTextSuffixController::suffixForTypedText(const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty() || t == QLatin1String("."))
        return QString();
    // " md " becomes ".md", ".md" stays as it is, and a lone dot or blanks give an empty string.
    return t.startsWith(QLatin1Char('.')) ? t : QLatin1Char('.') + t;
}

CTextSuffixController* CTextSuffixController::createTextSuffixController()
{
    return new CTextSuffixController(CFunction::changeNibName(QStringLiteral("CSetKeyWordBaseController")));
}

CTextSuffixController::CTextSuffixController(const QString& nibName, QObject* parent)
    : CSetKeyWordBaseController(nibName, parent)
{
    initKeyWordsArray(COpenFile::getFileTxtExtension());
}

QString CTextSuffixController::wordForTypedText(const QString& typed) const
{
    return suffixForTypedText(typed);
}

void CTextSuffixController::doSave(bool withBroadcast)
{
    CSetKeyWordBaseController::doSave(withBroadcast);
    // An empty list is written too, so the file matches what the page shows.
    CPropertyFile::writePropertyToFile_andPath(QVariant(m_Words), kTextSuffixFile);
    // An empty list stands for the built-in one, as on the next start.
    if (m_Words.isEmpty())
        COpenFile::clearFileTxtExtension();
    else
        COpenFile::changeFileTxtExtension(m_Words);
}

void CTextSuffixController::reloadDataAndTable()
{
    CSetKeyWordBaseController::reloadDataAndTable();
    // Dropped first, so that the next line does not get back the list last set by doSave.
    COpenFile::clearFileTxtExtension();
    initKeyWordsArray(COpenFile::getFileTxtExtension());
    if (m_TableView())
        m_TableView()->reloadData();
}

void CTextSuffixController::reSetToDefault()
{
    CSetKeyWordBaseController::reSetToDefault();
    deleteFileAndFlush(kTextSuffixFile);
}
