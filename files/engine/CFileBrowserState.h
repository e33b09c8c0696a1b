#pragma once
#include <QString>

// What a file-manager screen shows and how: its folder and whether the user
// may write there, the order of its rows (four criteria, each off (0),
// ascending (1) or descending (2)), the screen's modes, and what waits for
// its next appearance. The screen draws it; no widgets here.
class CFileBrowserState {
public:
    struct SortStates {
        int type = 1;
        int name = 1;
        int date = 0;
        int size = 0;
        bool operator==(const SortStates&) const = default;
    };

    // The shown folder; moving to another sets whether it is writable.
    const QString& folder() const { return m_Folder; }
    void setFolder(const QString& path, bool canWrite);
    bool canWrite() const { return m_CanWrite; }
    void setCanWrite(bool canWrite) { m_CanWrite = canWrite; }

    SortStates& sortStates() { return m_Sort; }
    const SortStates& sortStates() const { return m_Sort; }

    // Modes given at creation: the operation buttons shown, files opened
    // for editing.
    bool showsOperations() const { return m_ShowsOperations; }
    void setShowsOperations(bool shows) { m_ShowsOperations = shows; }
    bool editsText() const { return m_EditsText; }
    void setEditsText(bool edits) { m_EditsText = edits; }
    // What the last send to nearby devices handed over (1 all, 2 the
    // selection, 3 the search results).
    int sendType() const { return m_SendType; }
    void setSendType(int type) { m_SendType = type; }

    // A refresh on the next appearance. The first appearance only arms it:
    // armOrRefresh answers false then, and true from the next one on.
    bool refreshDue() const { return m_RefreshDue; }
    void setRefreshDue(bool due) { m_RefreshDue = due; }
    bool armOrRefresh();

    // The entry to scroll to once the rows are shown; taking it clears it.
    const QString& scrollToName() const { return m_ScrollToName; }
    void setScrollToName(const QString& name) { m_ScrollToName = name; }
    QString takeScrollToName();

private:
    QString m_Folder;
    bool m_CanWrite = true;
    SortStates m_Sort;
    bool m_ShowsOperations = false;
    bool m_EditsText = false;
    int m_SendType = 0;
    bool m_RefreshDue = false;
    QString m_ScrollToName;
};
