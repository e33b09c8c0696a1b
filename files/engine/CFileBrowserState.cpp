/*
 * Changes the folder together with its write permission, and hands out pending values while
 * replacing them in one step.
 */
#include "files/engine/CFileBrowserState.h"

#include <utility>

void CFileBrowserState::setFolder(const QString& path, bool canWrite)
{
    m_Folder = path;
    m_CanWrite = canWrite;
}

bool CFileBrowserState::armOrRefresh()
{
    // The old flag is the answer; the new one is true.
    return std::exchange(m_RefreshDue, true);
}

QString CFileBrowserState::takeScrollToName()
{
    return std::exchange(m_ScrollToName, QString());
}
