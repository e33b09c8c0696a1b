#pragma once
#include "editor/text/CLineNumTextViewBase.h"

// The line-numbered view of the editor tabs, the single-file editor and the
// console: keeps the gutter width, refreshes font and colours, and tells its
// owner when scrolling ends and when the content height changed.
class CLineNumTextView : public CLineNumTextViewBase {
    Q_OBJECT
public:
    explicit CLineNumTextView(QWidget* parent = nullptr, CUITextViewHighlighting* inner = nullptr);
    ~CLineNumTextView() override;

    void changeTextColor() override;
    void textViewDidChange(CUITextView* view) override;
    void refreshAllTextColorAndFont() override;
    void doScrollEndCheckContentHeightDo();
    void scrollViewDidScroll(CUITextView* view) override;
    void scrollViewDidEndDecelerating(CUITextView* view) override;

    // Scrolls so that the character at location is on the first line.
    void scrollToLocation(qint64 location);
    // Reading positions by file title: the stored one is scrolled to (again
    // once a fresh text's layout has settled); the visible range is kept.
    void showReadingPosition(const QString& title);
    void keepReadingPosition(const QString& title) const;
    // Selects a range and scrolls it into view; false when it lies outside
    // the text.
    bool selectAndShowRange(qint64 location, qint64 length);
    // Removes (type 0) or adds (type 1) a prefix at the start of every line
    // the selection touches, keeping those lines selected; true when the
    // text changed (it is then marked changed).
    bool changeSelectedLines(int type, const QString& prefix);

    // The actions of the shared edit menu that code screens offer, by name
    // (run the selection, save it, highlight it, outdent, indent, comment,
    // uncomment), and whether one needs a selection in an editing view.
    static const QStringList& codeEditMenuActions();
    static bool codeEditMenuActionNeedsSelection(const QString& action);
    // Installs them in the shared edit menu.
    static void installCodeEditMenu();
    // Runs one of them on a screen that has a method of each name; false for
    // any other action.
    template <class Screen> static bool performCodeEditMenuAction(Screen* screen, const QString& action);

protected:
    // The content height as scrolling sees it.
    double contentHeight() const;

private:
    bool m_SawScroll = false;
};

template <class Screen> bool CLineNumTextView::performCodeEditMenuAction(Screen* screen, const QString& action)
{
    switch (codeEditMenuActions().indexOf(action)) {
    case 0: screen->showTheTextToSomeWhere(); return true;
    case 1: screen->doSaveTheSelectStrs(); return true;
    case 2: screen->doSearchSelectText(); return true;
    case 3: screen->shiftLeftAction(); return true;
    case 4: screen->shiftRightAction(); return true;
    case 5: screen->AddCommandStrAction(); return true;
    case 6: screen->DelCommandStrAction(); return true;
    default: return false;
    }
}
