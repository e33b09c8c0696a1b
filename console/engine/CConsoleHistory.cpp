/*
 * Keeps a bounded list and one index into it: add puts the index past the newest line, and the two
 * recalls step it down or up and return the line it lands on.
 */
#include "console/engine/CConsoleHistory.h"

#include <algorithm>

void CConsoleHistory::add(const QString& line)
{
    if (line.isEmpty())
        return;
    // Only the line at the index is compared; the same text elsewhere in the list stays.
    if (m_HistoryIndex >= 0 && m_HistoryIndex < m_History.size() && m_History.at(m_HistoryIndex) == line)
        m_History.removeAt(m_HistoryIndex);
    m_History.append(line);
    while (m_History.size() > kHistoryMax)
        m_History.removeFirst();
    m_HistoryIndex = m_History.size();
}

QString CConsoleHistory::getLastValue()
{
    const qint64 i = std::min<qint64>(m_HistoryIndex, m_History.size());
    if (i <= 0) {
        m_HistoryIndex = -1;
        return QString();
    }
    // With three lines, index 3 becomes 2, the newest.
    m_HistoryIndex = i - 1;
    return m_History.at(m_HistoryIndex);
}

QString CConsoleHistory::getNextValue()
{
    if (m_HistoryIndex >= m_History.size() - 1) {
        m_HistoryIndex = m_History.size();
        return QString();
    }
    // From -1 this reaches 0, the oldest line.
    ++m_HistoryIndex;
    return m_History.at(m_HistoryIndex);
}
