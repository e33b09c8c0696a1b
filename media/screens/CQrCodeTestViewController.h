/*
 * Declares the page and the three delegate roles through which its picture view, its popup panel
 * and a colour chooser hand their results back. The page passes itself to the first two in the
 * .cpp. Widgets are reached from outside through accessors, and the colour settings are plain
 * public fields.
 */
#pragma once
#include "appearance/CPopupPanelRightView.h"
#include "appearance/CPopupPanelViewDelegate.h"
#include "foundation/shell/CBaseViewController.h"
#include "foundation/shell/CChooseColorControllerDelegate.h"
#include "media/screens/CShowBarCodeImageView.h"

#include <QColor>
#include <QPointer>

class CUITextViewHighlighting;
class QScrollArea;
namespace platform {
class BarButtonItem;
class Button;
}

// The QR maker: a text, turned into a code drawn in the skin's text colour,
// to save, share or edit as a picture.
class CQrCodeTestViewController : public CBaseViewController,
                                  public CShowBarCodeImageViewDelegate,
                                  public CPopupPanelViewDelegate,
                                  public CChooseColorControllerDelegate {
    Q_OBJECT
public:
    static CQrCodeTestViewController* createQRCodeTestViewController(const QString& text);
    explicit CQrCodeTestViewController(const QString& nibName = QStringLiteral("CQrCodeTestViewController"),
                                       QObject* parent = nullptr);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidAppear(bool animated) override;

    // Makes the code of the text (nothing for an empty text; the error
    // picture when no symbol holds it).
    void viewImg();
    void textViewDidChange();
    void downButtonClick();
    void buttonClickIndex(int index, platform::Button* button) override;
    void closePopupPanelView() override;
    void sureChooseColor(const QColor& color) override;

    void doEditForBarCodeImageView(const QImage& image) override;
    void doShareFromBarCodeImageView(const QString& text, const QImage& image) override;

    // These accessors return null until loadView() has run, and the panel's returns null whenever
    // no panel exists.
    CUITextViewHighlighting* m_TextView() const { return m_Text; }
    CShowBarCodeImageView* m_ImgView() const { return m_Img; }
    platform::BarButtonItem* m_GeneralButton() const { return m_BarItem; }
    platform::Button* m_Button() const { return m_Sure; }
    CPopupPanelRightView* m_PopupPanelRightView() const { return m_Panel; }
    // The starting text. viewDidLoad() reads it once, so it has to be set before then.
    QString m_StrValue;
    // Which colour sureChooseColor() changes: 1 the picture, 2 its background.
    qint32 m_ChooseColorType = 1;
    // The last colours taken by sureChooseColor(), invalid until one is chosen.
    QColor m_PicColor;
    QColor m_BackColor;

private:
    // Plain pointers, since Qt's parent chain or the page itself owns these objects.
    CUITextViewHighlighting* m_Text = nullptr;
    CShowBarCodeImageView* m_Img = nullptr;
    platform::BarButtonItem* m_BarItem = nullptr;
    platform::Button* m_Sure = nullptr;
    QScrollArea* m_ScrollView = nullptr;
    QWidget* m_ScrollContent = nullptr;
    // Turns null by itself when the panel is destroyed, so the layout code can test it before use.
    QPointer<CPopupPanelRightView> m_Panel;
};
