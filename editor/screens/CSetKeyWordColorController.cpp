/*
 * Edits one word list of the syntax colouring through four things handed in by a subclass: a
 * getter, a setter, a clearing function and a file name. The base class does the list handling,
 * and the overrides here add the file and the CKeyWorkManager side after calling it. The two
 * subclasses differ only in the functions and the file they pass.
 */
#include "editor/screens/CSetKeyWordColorController.h"

#include "editor/engine/CKeyWorkManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CPropertyFile.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "platform/widgets/TableView.h"

CSetColorWordListController::CSetColorWordListController(const WordList& list, const QString& nibName,
                                                         QObject* parent)
    : CSetKeyWordBaseController(nibName, parent), m_List(list)
{
    // The page works on its own copy of the words; the manager sees a change only when doSave
    // hands it over.
    initKeyWordsArray(m_List.get());
}

void CSetColorWordListController::doSave(bool withBroadcast)
{
    CSetKeyWordBaseController::doSave(withBroadcast);
    CPropertyFile::writePropertyToFile_andPath(QVariant(m_Words), m_List.fileName);
    // The manager gets the words right after the file, so both hold the same list before any
    // broadcast starts a new parse.
    m_List.change(m_Words);
    if (withBroadcast)
        CUserOpToFlush::flushHadChangeParserUnitLists();
}

void CSetColorWordListController::reloadDataAndTable()
{
    CSetKeyWordBaseController::reloadDataAndTable();
    // Cleared before the get below, so that the words are asked for anew and not taken from what
    // the manager held.
    m_List.clear();
    initKeyWordsArray(m_List.get());
    if (m_TableView())
        m_TableView()->reloadData();
}

void CSetColorWordListController::reSetToDefault()
{
    CSetKeyWordBaseController::reSetToDefault();
    deleteFileAndFlush(m_List.fileName);
    // Sent after the file is deleted, so that a parse it starts no longer finds the edited list
    // there.
    CUserOpToFlush::flushHadChangeParserUnitLists();
}

CSetKeyWordColorController* CSetKeyWordColorController::createSetKeyWordColorController()
{
    return new CSetKeyWordColorController(CFunction::changeNibName(QStringLiteral("CSetKeyWordBaseController")));
}

CSetKeyWordColorController::CSetKeyWordColorController(const QString& nibName, QObject* parent)
    : CSetColorWordListController({&CKeyWorkManager::getColorKeyWords, &CKeyWorkManager::changeColorKeyWords,
                                   &CKeyWorkManager::clearColorKeyWords, QStringLiteral("editKeyWordColorFile.plist")},
                                  nibName, parent)
{
}

CSetObjectColorController* CSetObjectColorController::createSetObjectColorController()
{
    return new CSetObjectColorController(CFunction::changeNibName(QStringLiteral("CSetKeyWordBaseController")));
}

CSetObjectColorController::CSetObjectColorController(const QString& nibName, QObject* parent)
    : CSetColorWordListController({&CKeyWorkManager::getColorObjectKeyWords,
                                   &CKeyWorkManager::changeColorObjectKeyWords, &CKeyWorkManager::clearColorObjectKeyWords,
                                   QStringLiteral("editKeyWordObjectFile.plist")},
                                  nibName, parent)
{
}
