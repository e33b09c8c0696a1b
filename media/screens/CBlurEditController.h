#pragma once
#include "foundation/shell/CBaseViewController.h"
#include "foundation/shell/CChooseColorControllerDelegate.h"
#include "foundation/ui/DoThingsResult.h"

#include <QColor>
#include <QImage>

class QSlider;
namespace platform {
class BarButtonItem;
class Button;
class ImageView;
}

// Receives the blurred picture of the blur page.
class CBlurEditControllerDelegate {
public:
    virtual ~CBlurEditControllerDelegate() = default;
    virtual void imageBlurEditDone(const QImage& image) {}
};

// The blur page: a strength slider (0 to 20) and a tint colour; every
// render starts from the received picture and runs on the "blurImage"
// worker, so the slider stays responsive. Confirming hands the last rendered
// picture back.
class CBlurEditController : public CBaseViewController,
                            public CThreadForDoThingsDelegate,
                            public CChooseColorControllerDelegate {
    Q_OBJECT
public:
    static CBlurEditController* createBlurEditController(CBlurEditControllerDelegate* delegate, const QImage& andImage);
    CBlurEditController(CBlurEditControllerDelegate* delegate, const QImage& image);
    ~CBlurEditController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void gotoBackDoSomething() override;

    // The slider while dragging, and at the end of a drag.
    void changeBlur(int value);
    void changeBlurEnd();
    // The colour button, and the colour chosen.
    void changeColor();
    void sureChooseColor(const QColor& color) override;
    // Starts a render; without force nothing happens while one runs.
    void changeImage(bool force);
    // The confirm action.
    void fitlerDone();

    void finishDoThings(const DoThingsResult& result) override;

    QImage currentImage() const { return m_Current; }
    // The last rendered picture in full size (the view may show a smaller
    // copy); the received picture before any render.
    QImage renderedImage() const { return m_Rendered; }
    QColor m_UseColor() const { return m_Tint; }
    int m_SliderValue() const { return m_Strength; }
    bool m_IsInChangeImage() const { return m_InChange; }
    // How many renders were started (each strength asked for, in order).
    QList<int> startedStrengths() const { return m_Started; }
    platform::ImageView* rootImageView() const { return m_Root; }
    QSlider* m_BlurSlider() const { return m_Slider; }
    platform::Button* m_ColorChooseButton() const { return m_ColorButton; }
    platform::BarButtonItem* m_OperationButtonItem() const { return m_Confirm; }

private:
    void showTint();

    CBlurEditControllerDelegate* m_Delegate = nullptr;
    QImage m_Current;
    QImage m_Rendered;
    QColor m_Tint = Qt::transparent;
    int m_Strength = 0;
    bool m_InChange = false;
    QList<int> m_Started;
    platform::ImageView* m_Root = nullptr;
    QSlider* m_Slider = nullptr;
    platform::Button* m_ColorButton = nullptr;
    platform::BarButtonItem* m_Confirm = nullptr;
};
