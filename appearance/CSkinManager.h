#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

class QLineEdit;
class QWidget;
namespace platform {
class Button;
class Label;
class SearchBar;
class TableView;
}

// The process-wide skin: the interface font and its four derived sizes, the
// background, text and edge colours with the colours derived from them, the
// text shadow, the editor line spacing and the background picture. Kept in
// skin.plist in the document folder. Its class methods style labels,
// buttons, fields and tables the same way everywhere.
//
// Size classes (`sizeOrType`): 0 the interface font, 1 two points smaller,
// 2 four smaller, 3 two larger, 4 four larger, any other positive number
// that size in the interface face, a negative number keeps the control's font.
class CSkinManager {
public:
    static CSkinManager* getSkinManager();
    // Forgets the shared skin so the next getSkinManager loads it again.
    static void resetForTesting();

    // Fonts.
    QFont font() const { return m_Font; }
    QFont m_SmallFontSub2() const { return m_SmallSub2; }
    QFont m_SmallFontSub4() const { return m_SmallSub4; }
    QFont m_BigFontAdd2() const { return m_BigAdd2; }
    QFont m_BigFontAdd4() const { return m_BigAdd4; }
    int textFontSizeBase() const { return m_TextFontSize; }
    int textFontSizeSub2() const { return m_TextFontSize - 2; }
    int textFontSizeSub4() const { return m_TextFontSize - 4; }
    QString getTextFontName() const { return m_TextFontName; }
    void setTextFont(int size, bool andIsSave);
    void setTextFontName(const QString& name, bool andIsSave);
    void setTextFontName(const QString& name, int fontSize, bool andIsSave);

    // Colours.
    QColor backColor() const { return m_BackColor; }
    QColor barBackColor() const { return m_BarBackColor; }
    QColor navigationBarcolor() const { return m_BarBackColor; }
    // Text colours as shown: the theme's, or the nearest that stay readable
    // on the background and the bars.
    QColor textColor() const { return m_TextColor; }
    QColor textNormalColor() const { return m_TextNormalColor; }
    QColor textNoImportColor() const { return m_TextNoImportColor; }
    QColor textNoMoreImportColor() const { return m_TextNoMoreImportColor; }
    QColor textHardToSeeColor() const { return m_TextHardToSee; }
    QColor textEdgeColor() const { return m_TextEdgeColor; }
    QColor clickTextColor() const { return m_TextEdgeColor; }
    QColor navigationBarTextcolor() const { return m_TextEdgeColor; }
    QColor clickDownTextColor() const { return m_ClickDownTextColor; }
    QColor borderColor() const { return m_BorderColor; }
    // The fill of a control that floats over the screens (the floating
    // button, a list's jump buttons): opaque, standing out from the
    // background and the bars.
    QColor floatingControlColor() const { return m_TextEdgeColor; }
    // Black or white, whichever reads better on a fill.
    static QColor markOn(const QColor& fill);
    QColor showTextEdgeColor(const QColor& color) const;
    // A text colour that reads on each band (translucent colours) laid over
    // the background or the bars.
    QColor readableOnBands(const QColor& text, const QList<QColor>& bands) const;
    // The colours texts are read on over a picture: its mean, its dark and
    // its light end (a tenth in from each); empty for no picture.
    static QList<QColor> pictureBacks(const QImage& picture);
    // The text and edge colours as the theme gives them (what is saved).
    QColor themeTextColor() const { return m_ThemeTextColor; }
    QColor themeTextEdgeColor() const { return m_ThemeEdgeColor; }
    QColor specialBackColor();
    QColor specialBackColor2();
    QColor specialBackColor2Alpha85();
    QColor randomColor() const;
    QColor textOrRandomColor() const;
    // A marker colour: with random colours on, a new one each call that
    // stands out from the background (contrast of 3 or more).
    QColor cellPointcolor();
    // The marker colour of list row `row`. With random colours on, rows keep
    // their colour for as long as the background stays, and every colour
    // stands out from the background (contrast of 3 or more).
    QColor cellPointcolor(int row);
    // The contrast ratio of two opaque colours (1 to 21).
    static double contrastRatio(const QColor& a, const QColor& b);
    // A random colour with a contrast of 3 or more on `back`.
    QColor readableRandomColor(const QColor& back) const;
    void changeBackColor(const QColor& color, bool andIsSave);
    void changeTextColor(const QColor& color, bool andIsSave);
    void changeTextEdgeColor(const QColor& color, bool andIsSave);
    int m_BackColorR() const { return m_BackR; }
    int m_BackColorG() const { return m_BackG; }
    int m_BackColorB() const { return m_BackB; }

    // Background.
    void setBackGroundUseImage(bool useImage, bool andIsSave);
    bool getBackGroundUseImage() const { return m_IsBackGroundUseImageOrColor; }
    QImage backImage() const;
    QImage backFullImage() const;
    QImage backImageSmall() const;
    QImage m_BackImageCopyShu() const { return m_ImageShu; }
    QImage m_BackImageCopyHen() const { return m_ImageHen; }

    void changeTextShadow();
    QPointF shadowOffset() const { return m_ShadowOffset; }
    int getLineSpace() const { return m_LineSpace; }
    void setLineSpace(int lineSpace);
    void setLineSpace(int lineSpace, bool andIsSave);

    // Writes skin.plist off this thread; lastSaveFailed() tells the outcome
    // once the writes asked have run.
    bool save() const;
    bool lastSaveFailed() const;
    void load();
    // Whether a font of this name can be made; the system font's name.
    static bool fontExists(const QString& name);
    static QString systemFontName();
    // Puts back the built-in look (fonts, colours, background, line spacing).
    void changeToBeginTheme(bool andIsSave);
    // The record as written to skin.plist.
    QVariantMap toPropertyList() const;

    // ---- class methods used by every screen ----------------------------
    static QFont fontForSizeOrType(int sizeOrType, const QFont& current);
    static int addTheHeightUseTextSize();
    static int addTheHeightUseTextSizeForCell();
    static int addTheHeightUseTextSizeForButton();
    static int addTheHeightUseTextSizeForTableSection();
    static int addTheHeightUseTextField();
    static QSizeF getStringSize(const QString& text, int sizeOrType);
    static QSizeF getLabelStringSize(const platform::Label* label);

    // Labels.
    static void changeLabelText(platform::Label* label, int sizeOrType, const QColor& textColor);
    static void changeLabelTextNormalColor(platform::Label* label, int sizeOrType);
    static void changeLabelTextColor(platform::Label* label, int sizeOrType);
    static void changeLabelTextEdgeColor(platform::Label* label, int sizeOrType);
    static void changeLabelTextClickColor(platform::Label* label, int sizeOrType);
    static void changeLabelTextNavigationBarColor(platform::Label* label, int sizeOrType);
    static void changeLabelTextNoImportColor(platform::Label* label, int sizeOrType);
    static void changeNormalLabelText(platform::Label* label);
    static void changeCellNormalLabelText(platform::Label* label);
    static void changeNormalLabelNormalColorText(platform::Label* label);
    static void changeCellNormalLabelTextNormalColor(platform::Label* label);
    static void changeNormalLabelNoImportColorText(platform::Label* label);
    static void changeCellGreyLabelText(platform::Label* label);
    static void changeNormalLabelTextClickColor(platform::Label* label);
    static void changeNormalTextLabel(platform::Label* label, int sizeOrType, const QString& andText);
    static void changeTextColorLabel(platform::Label* label, int sizeOrType, const QString& andText);
    static void changeTextEdgeColorLabel(platform::Label* label, int sizeOrType, const QString& andText);
    static void changeTextNavigationBarColorLabel(platform::Label* label, int sizeOrType, const QString& andText);
    static void changeAllNormalTextLabel(platform::Label* label, const QString& andText);
    static void changeAllTextLabelTextColor(platform::Label* label, const QString& andText);
    static void changeNormalLabelNoBackImg(platform::Label* label, int sizeOrType);
    static void changeCellLabelText(platform::Label* label, int sizeOrType);
    static void changeNormalLabel(platform::Label* label, int sizeOrType);

    // Buttons (border types: 0 none, 1 rounded border, 2 drawn back arrow).
    static void changeButtonText(platform::Button* button, int sizeOrType, int borderType);
    static void changeButtonToNoBorderAndText(platform::Button* button, const QString& andText);
    static void changeButtonToNormalBorderAndText(platform::Button* button, const QString& andText);
    static void changeButtonToNormalBackBorderAndText(platform::Button* button, const QString& andText);
    static void ChangeButtonToNormalBorderAndImage_andImage(platform::Button* button, const QImage& andImage);
    static void ChangeButtonToNormalBorderAndImage_andTempImage(platform::Button* button, const QImage& andTempImage);
    static void changeButtonToNoBorderAndImage_andImage(platform::Button* button, const QImage& andImage);
    static void changeButtonToNoBorderAndImage_andTempImage(platform::Button* button, const QImage& andTempImage);
    static void changeButtonToNormalNineImage(platform::Button* button, const QString& andImage, const QString& andText,
                                              int sizeOrType);
    static void changeButtonToBackImageAndFontText(platform::Button* button, const QString& andBackImage,
                                                   const QString& andText, int sizeOrType);

    // Other controls.
    static void changeTextField(QLineEdit* field, int sizeOrType);
    static void changeTExtFieldToNormal(QLineEdit* field);
    // The frame of a field or text box: it stands out from the background
    // and the bars (3:1).
    static QColor fieldEdgeColor();
    // The arrow at the end of a row that opens a page: quiet, but it stands
    // out from the background and the bars (3:1).
    static QColor rowArrowColor();
    // Text, placeholder and Cancel of a search bar over the background,
    // each readable there.
    static void changeSearchBar(platform::SearchBar* bar);
    static void changeTextViewToNormal(QWidget* textView);
    static void changeNormalSegment(QWidget* segment);
    static void changeTableSeparatorLineAndColor(platform::TableView* table);
    static QImage drawBackButtonImage(const QSizeF& size);
    static QImage getBackImageDirect();
    static void setViewBack(QWidget* view);

    // The most frequent colour of the picture drawn at 50 x 50 (invalid when
    // no bitmap could be made).
    static QColor mostColor(const QImage& image);

private:
    CSkinManager();
    void rebuildFonts();
    void deriveColors();
    void prepareBackground();

    QImage m_ImageShu;
    // With a background picture, the colours texts are read on: its mean,
    // its dark end and its light end; empty without one.
    QList<QColor> m_PictureBacks;
    QImage m_ImageHen;
    QFont m_Font;
    QFont m_SmallSub2;
    QFont m_SmallSub4;
    QFont m_BigAdd2;
    QFont m_BigAdd4;
    int m_TextFontSize;
    QString m_TextFontName;
    QColor m_BackColor;
    QColor m_BarBackColor;
    QColor m_SpecialBackColor;
    QColor m_SpecialBackColor2;
    int m_BackR = 0;
    int m_BackG = 0;
    int m_BackB = 0;
    QColor m_ThemeTextColor;
    QColor m_ThemeEdgeColor;
    QColor m_TextColor;
    QColor m_TextNormalColor;
    QColor m_TextNoImportColor;
    QColor m_TextNoMoreImportColor;
    QColor m_TextHardToSee;
    QColor m_TextEdgeColor;
    QColor m_ClickDownTextColor;
    QColor m_BorderColor;
    // Row marker colours and the background they were made for.
    QList<QColor> m_MarkerColors;
    QColor m_MarkerBack;
    QPointF m_ShadowOffset;
    bool m_IsBackGroundUseImageOrColor = false;
    int m_LineSpace = 0;
};
