#pragma once
#include "editor/engine/CThemeCodeLook.h"
#include "editor/text/CUITextViewHighlighting.h"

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
