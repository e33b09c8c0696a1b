#pragma once
#include "appearance/FPPopoverControllerDelegate.h"
#include "foundation/shell/CBaseViewController.h"
#include "foundation/shell/CChooseColorControllerDelegate.h"
#include "foundation/shell/CFontEditControllerDelegate.h"
#include "media/screens/LVBubbleView.h"

#include <QImage>
#include <QList>
#include <QPointer>

class CRemoveSuperGestureScrollView;
namespace platform {
class BarButtonItem;
class Button;
class ImageView;
}

class CBubbleControllerDelegate {
public:
    virtual ~CBubbleControllerDelegate() = default;
    virtual void imageBubbleDone(const QImage& image) = 0;
};

// The speech-bubble page: bubbles over a picture, added, removed, moved
// and restyled (body shape, border, fill and text colour, font); confirming
// hands a snapshot of the picture with its bubbles to the delegate and
// goes back. Style actions work on the bubble touched last.
class CBubbleController : public CBaseViewController,
                          public LVBubbleViewDelegate,
                          public FPPopoverControllerDelegate,
                          public CChooseColorControllerDelegate,
                          public CFontEditControllerDelegate {
    Q_OBJECT
public:
    static CBubbleController* createBubbleController(const QImage& image, CBubbleControllerDelegate* andDelegate);
    explicit CBubbleController(const QString& nibName = QStringLiteral("CBubbleController"),
                               QObject* parent = nullptr);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    bool shouldAutorotate() override { return false; }

    void addButtonClick();
    void subButtonClick();
    void typeButtonClick();
    void paletteButtonClick();
    void backPaletteButtonClick();
    void textButtonClick();
    void textColorButtonClick();
    void cutDone();

    void addOneBubbleView();
    void selectBubbleView(LVBubbleView* view) override;
    void chooseOneMenuName(const QString& name) override;
    void sureChooseColor(const QColor& color) override;
    void changeTextFont(const QString& fontName, int fontSize) override;
    int getFontSize() override;
    QString getFontName() override;
    int getEndFontSize() override { return 34; }

    // The size of the picture view for a picture in the free area.
    static QSizeF pictureViewSize(const QSizeF& picture, const QSizeF& free);

    platform::ImageView* m_ImageView() const { return m_Image; }
    platform::BarButtonItem* m_OperationButtonItem() const { return m_Operation; }
    CRemoveSuperGestureScrollView* m_MenuBarView() const { return m_MenuBar; }
    CBubbleControllerDelegate* m_Delegate = nullptr;
    QImage m_EditBeginImage;
    bool m_isViewDidAppearAddLVView = false;
    int m_ChooseColorType = 0;
    QList<LVBubbleView*> bubbleViews() const;
    // The current bubble (the last of the list), or null.
    LVBubbleView* bubbleView() const;
    // The buttons of the row, in order (add, remove, shape, border, fill,
    // font, text colour).
    QList<platform::Button*> menuButtons() const { return m_Buttons; }

private:
    void makeMenuBar();
    void placePictureView();
    int menuBarHeight() const;

    platform::ImageView* m_Image = nullptr;
    platform::BarButtonItem* m_Operation = nullptr;
    CRemoveSuperGestureScrollView* m_MenuBar = nullptr;
    QList<QPointer<LVBubbleView>> m_Bubbles;
    QList<platform::Button*> m_Buttons;
};
