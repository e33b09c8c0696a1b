/*
 * Shows a code sample in a theme's font and colours by giving the line-numbered view a theme-aware
 * inner view. Storing a theme and applying it are separate: after setLineNumTextViewTheme, call
 * changeTextColor to bring in the new font.
 */
#include "editor/text/CLineNumTextViewForTheme.h"

CLineNumTextViewForTheme::CLineNumTextViewForTheme(const Theme& theme, QWidget* parent)
    : CLineNumTextView(parent, CYRTextViewForTheme::createCYRTextViewForTheme(QRect(), theme)), m_Theme(theme)
{
    // The base constructor cannot reach this class's override and has applied the editor's own
    // font, so the theme's font is set here, once m_Theme is filled.
    changeTextColor();
}

CLineNumTextViewForTheme* CLineNumTextViewForTheme::createLineNumTextViewForTheme(const QRect& frame,
                                                                                  const Theme& theme,
                                                                                  QWidget* parent)
{
    auto* view = new CLineNumTextViewForTheme(theme, parent);
    view->setGeometry(frame);
    return view;
}

void CLineNumTextViewForTheme::setLineNumTextViewTheme(const Theme& theme)
{
    m_Theme = theme;
    if (auto* inner = qobject_cast<CYRTextViewForTheme*>(m_TextView))
        inner->setCYRTextViewForTheme(theme);
}

void CLineNumTextViewForTheme::changeTextColor()
{
    QFont font(m_Theme.txtFontName);
    // Qt needs a point size above 0, so a theme size of 0 becomes 1.
    font.setPointSize(qMax(1, m_Theme.txtFontSize));
    m_TextView->setFont(font);
    m_TextView->changeAttributedString(true, nullptr);
    m_TextView->checkAndChangeGutterWidth(true);
}
