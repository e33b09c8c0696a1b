/*
 * Holds the console screen's state and the rules for naming and writing a script. A save alert
 * first records its purpose, and for a selection its text; takeSaveRequest gives both back.
 * scriptFileName turns a typed name into a file name, and writeScript creates the file.
 */
#include "console/engine/CConsoleModel.h"

#include "platform/core/AtomicFile.h"

#include <QFileInfo>

#include <utility>

bool CConsoleModel::start()
{
    // exchange returns the old value, so one call both tests and sets the flag.
    return !std::exchange(m_IsStart, true);
}

bool CConsoleModel::stop()
{
    return std::exchange(m_IsStart, false);
}

void CConsoleModel::askToSaveWholeText()
{
    m_SavePurpose = kSaveWholeText;
}

void CConsoleModel::askToSaveSelection(const QString& selection)
{
    m_SavePurpose = kSaveSelection;
    m_Selection = selection;
}

CConsoleModel::SaveRequest CConsoleModel::takeSaveRequest()
{
    SaveRequest request{m_SavePurpose, std::exchange(m_Selection, QString())};
    // The purpose stays until another alert asks; the selection is handed
    // over once.
    return request;
}

std::optional<QString> CConsoleModel::scriptFileName(const QString& typed,
                                                    const std::function<QString()>& untitledName)
{
    // Trimmed first, so a name of blanks alone counts as empty. The untitled name passes the same
    // checks below.
    QString name = typed.trimmed();
    if (name.isEmpty())
        name = untitledName();
    // Only a bare name gets the script extension; a path part is not allowed.
    if (name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    // "run" becomes "run.py", while "notes.txt" keeps its own extension.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".py");
    return name;
}

CConsoleModel::WriteResult CConsoleModel::writeScript(const QString& path, const QString& text)
{
    // Any existing path, a folder too, is answered before anything is written.
    if (QFileInfo::exists(path))
        return WriteResult::Exists;
    return platform::AtomicFile::write(path, text.toUtf8()) ? WriteResult::Written : WriteResult::Failed;
}
