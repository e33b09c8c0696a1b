#pragma once
#include "editor/text/CLineNumTextView.h"
#include "editor/text/CYRTextViewForTheme.h"

// A line-numbered code sample drawn with a theme's own colours, font and
// line spacing (the theme pages).
class CLineNumTextViewForTheme : public CLineNumTextView {
    Q_OBJECT
public:
    using Theme = CYRTextViewForTheme::Theme;

    CLineNumTextViewForTheme(const Theme& theme, QWidget* parent = nullptr);
    static CLineNumTextViewForTheme* createLineNumTextViewForTheme(const QRect& frame, const Theme& theme,
                                                                   QWidget* parent = nullptr);
    // Stores the values and hands them to the inner view; does not recolour.
    void setLineNumTextViewTheme(const Theme& theme);
    const Theme& theme() const { return m_Theme; }
    void changeTextColor() override;

private:
    Theme m_Theme;
};
