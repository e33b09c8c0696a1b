#pragma once
#include "editor/CUITextViewHighlighting.h"

// How a theme draws code: text colour, code font, the five token colours,
// the colouring switch and line spacing. A full theme record extends it.
struct CThemeCodeLook {
    QColor interfaceTextColor;
    QString txtFontName;
    int txtFontSize = 16;
    QColor txtKeyWordColor;
    QColor txtObjectColor;
    QColor txtDigiterColor;
    QColor txtStringColor;
    QColor txtCommentsColor;
    bool txtIsUseWordColor = true;
    int txtLineSpace = 0;
};

// The code view of the theme pages: draws with a theme's own text colour,
// font, five token colours, colouring switch and line spacing instead of the
// word colours and the skin.
class CYRTextViewForTheme : public CUITextViewHighlighting {
    Q_OBJECT
public:
    using Theme = CThemeCodeLook;

    explicit CYRTextViewForTheme(QWidget* parent = nullptr);
    static CYRTextViewForTheme* createCYRTextViewForTheme(const QRect& frame, const Theme& theme,
                                                          QWidget* parent = nullptr);
    // Stores new values; they take effect at the next colour rebuild.
    void setCYRTextViewForTheme(const Theme& theme) { m_Theme = theme; }
    const Theme& theme() const { return m_Theme; }

    void createAllToken() override;
    void changeAttributedString(bool flag, const QFont* font) override;

protected:
    CNormalAttributes normalAttributesForFont(const QFont& font) const override;

private:
    Theme m_Theme;
};
