/*
 * Keeps an editable list of suffixes in step with COpenFile. The words start from
 * getFileExtension, and a save writes them to the property file and hands them to COpenFile, so
 * the stored list and the list in use agree.
 */
#include "files/screens/CFiltSuffixController.h"

#include "files/screens/COpenFile.h"
#include "files/screens/CTextSuffixController.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CPropertyFile.h"

namespace {
const QString kHiddenSuffixFile = QStringLiteral("filt_fuffix_key.plist");
} // namespace

CFiltSuffixController* CFiltSuffixController::createFiltSuffixController()
{
    return new CFiltSuffixController(CFunction::changeNibName(QStringLiteral("CSetKeyWordBaseController")));
}

CFiltSuffixController::CFiltSuffixController(const QString& nibName, QObject* parent)
    : CSetKeyWordBaseController(nibName, parent)
{
    initKeyWordsArray(COpenFile::getFileExtension());
}

QString CFiltSuffixController::wordForTypedText(const QString& typed) const
{
    return CTextSuffixController::suffixForTypedText(typed);
}

void CFiltSuffixController::doSave(bool withBroadcast)
{
    CSetKeyWordBaseController::doSave(withBroadcast);
    CPropertyFile::writePropertyToFile_andPath(QVariant(m_Words), kHiddenSuffixFile);
    COpenFile::changeFileExtension(m_Words);
}

void CFiltSuffixController::reloadDataAndTable()
{
    CSetKeyWordBaseController::reloadDataAndTable();
    // The clearing has to come before the read; the other way round, the words would be taken from
    // the list held until now.
    COpenFile::clearFileExtension();
    initKeyWordsArray(COpenFile::getFileExtension());
    // Without a table view the words are still replaced, and only the redraw is left out.
    if (m_TableView())
        m_TableView()->reloadData();
}

void CFiltSuffixController::reSetToDefault()
{
    CSetKeyWordBaseController::reSetToDefault();
    deleteFileAndFlush(kHiddenSuffixFile);
}
