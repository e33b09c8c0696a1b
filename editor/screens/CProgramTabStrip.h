#pragma once
#include "editor/engine/CEditorTabList.h"

#include <QList>
#include <QScrollArea>

class CProgramTab;

// The editor's tab strip: a view of its tab list, the open tabs side by
// side in list order, the selected one underlined and kept in view,
// reordered by dragging.
class CProgramTabStrip : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kHeight = 38;
    static constexpr int kTabHeight = 34;
    static constexpr int kUnderlineHeight = 2;

    explicit CProgramTabStrip(QWidget* parent = nullptr);

    // The frame of the tab at index; the content size for count tabs.
    static QRect tabFrame(int index);
    static QSize contentSize(int count);

    // The open tabs and the selection the strip shows.
    const CEditorTabList<CProgramTab>& tabList() const { return m_List; }
    const QList<CProgramTab*>& tabs() const { return m_List.tabs(); }
    void appendTab(CProgramTab* tab);
    // Takes a tab out; the tabs after it move left. Answers its index.
    qsizetype removeTab(CProgramTab* tab);
    CProgramTab* selectedTab() const { return m_List.selected(); }
    // Underlines the tab and scrolls it into view.
    void setSelectedTab(CProgramTab* tab);
    void ensureSelectedVisible();
    QWidget* underline() const { return m_Underline; }

    // A dragged tab moved / was let go (reorders the list).
    void tabMoved(CProgramTab* tab);
    void tabMovedEnd(CProgramTab* tab);

    void changeColor();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateContentSize();
    void updateUnderline();

    CEditorTabList<CProgramTab> m_List;
    QWidget* m_Underline = nullptr;
};
