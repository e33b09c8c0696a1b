#pragma once
#include <QList>
#include <QPointer>
#include <QScrollArea>

class CProgramTab;

// The editor's tab strip: the open tabs side by side in list order, the
// selected one underlined and kept in view, reordered by dragging.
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

    const QList<CProgramTab*>& tabs() const { return m_Tabs; }
    void appendTab(CProgramTab* tab);
    // Takes a tab out; the tabs after it move left. Answers its index.
    qsizetype removeTab(CProgramTab* tab);
    CProgramTab* selectedTab() const { return m_Selected; }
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

    QList<CProgramTab*> m_Tabs;
    QPointer<CProgramTab> m_Selected;
    QWidget* m_Underline = nullptr;
};
