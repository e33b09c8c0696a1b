#pragma once
#include "editor/CLineNumTextViewBase.h"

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

protected:
    // The content height as scrolling sees it.
    double contentHeight() const;

private:
    bool m_SawScroll = false;
};
