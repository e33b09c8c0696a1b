/*
 * Turns the stored theme into token formats, a normal text look and a colouring switch. A theme
 * given to the factory is only stored; changeAttributedString, called with true, reads it,
 * rebuilds m_Tokens and hands the switch and the formats to the text storage. Token and normal
 * text colours both go through a contrast step against the theme's own background.
 */
#include "editor/text/CYRTextViewForTheme.h"

#include "editor/text/CYRTextStorage.h"
#include "platform/core/ColorContrast.h"

CYRTextViewForTheme::CYRTextViewForTheme(QWidget* parent) : CUITextViewHighlighting(parent) {}

CYRTextViewForTheme* CYRTextViewForTheme::createCYRTextViewForTheme(const QRect& frame, const Theme& theme,
                                                                    QWidget* parent)
{
    auto* view = new CYRTextViewForTheme(parent);
    view->setGeometry(frame);
    view->m_Theme = theme;
    return view;
}

void CYRTextViewForTheme::createAllToken()
{
    // The preview shows the code as the editor will: every token readable
    // on the theme's background.
    const QColor back = m_Theme.codeBackColor;
    auto fmt = [&back](const QColor& c) {
        QTextCharFormat f;
        f.setForeground(platform::ColorContrast::readable(c, {back}));
        return f;
    };
    m_Tokens.clear();
    m_Tokens.insert(4, fmt(m_Theme.txtKeyWordColor));
    m_Tokens.insert(5, fmt(m_Theme.txtObjectColor));
    m_Tokens.insert(2, fmt(m_Theme.txtDigiterColor));
    m_Tokens.insert(3, fmt(m_Theme.txtStringColor));
    m_Tokens.insert(1, fmt(m_Theme.txtCommentsColor));
}

CNormalAttributes CYRTextViewForTheme::normalAttributesForFont(const QFont& font) const
{
    return {font, platform::ColorContrast::readable(m_Theme.interfaceTextColor, {m_Theme.codeBackColor}),
            m_Theme.txtLineSpace, {}};
}

void CYRTextViewForTheme::changeAttributedString(bool flag, const QFont* font)
{
    if (!flag)
        return;
    // With word colours off the map is emptied, so formats built from an earlier theme can't reach
    // the storage below.
    if (m_Theme.txtIsUseWordColor)
        createAllToken();
    else
        m_Tokens.clear();
    // Without a font from the caller, the view's own font is applied.
    changeLineTextFont(font ? *font : this->font());
    syntaxTextStorage()->setIsUseWordColor(m_Theme.txtIsUseWordColor);
    syntaxTextStorage()->setTokens(m_Tokens);
}
